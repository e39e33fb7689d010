// ZIP archives made in memory for tests: a minimal DOCX (stored, not
// compressed) with the content types, the package relation and a
// word/document.xml of the given paragraphs (a table cell is a paragraph too),
// and archives of any entries, declared sizes as given (true or not).

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Uint8Array): number {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = (CRC_TABLE[(crc ^ byte) & 0xff] ?? 0) ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** One archive entry: its stored bytes; a deflated one also gives the size it declares once inflated (true or not). */
export interface ZipEntry {
  name: string;
  data: Uint8Array;
  inflatedSize?: number;
}

/** A ZIP archive of the entries in order, with no comment: its end record is the last 22 bytes. */
export function zip(entries: readonly ZipEntry[]): Uint8Array {
  const encoder = new TextEncoder();
  const parts: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  for (const { name, data, inflatedSize } of entries) {
    const nameBytes = encoder.encode(name);
    // The reader checks no CRC unless asked; a deflated entry gets none.
    const crc = inflatedSize === undefined ? crc32(data) : 0;
    const size = inflatedSize ?? data.length;
    const method = inflatedSize === undefined ? 0 : 8;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(8, method, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, data.length, true);
    local.setUint32(22, size, true);
    local.setUint16(26, nameBytes.length, true);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);
    entry.setUint16(6, 20, true);
    entry.setUint16(10, method, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, data.length, true);
    entry.setUint32(24, size, true);
    entry.setUint16(28, nameBytes.length, true);
    entry.setUint32(42, offset, true);
    parts.push(new Uint8Array(local.buffer), nameBytes, data);
    central.push(new Uint8Array(entry.buffer), nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  const all = [...parts, ...central, new Uint8Array(end.buffer)];
  const out = new Uint8Array(all.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of all) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/**
 * A raw deflate stream that inflates to 1 + 258 * repeats zero bytes at two
 * bits per 258 bytes, near deflate's largest ratio: one dynamic block whose
 * codes are "10" for the literal 0, "11" for the end of the block, "0" for a
 * length of 258 and "0" for a distance of 1.
 */
export function deflatedZeros(repeats: number): Uint8Array {
  const head: number[] = [];
  const bits = (value: number, count: number) => {
    for (let i = 0; i < count; i += 1) head.push((value >> i) & 1);
  };
  const code = (text: string) => {
    for (const c of text) head.push(c === "1" ? 1 : 0);
  };
  bits(1, 1); // last block
  bits(2, 2); // dynamic codes
  bits(286 - 257, 5);
  bits(1 - 1, 5);
  bits(18 - 4, 4);
  // Code-length code lengths in their fixed order: 18 gets 1 bit, 1 and 2 get 2.
  const lengths: Record<number, number> = { 18: 1, 1: 2, 2: 2 };
  for (const symbol of [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1]) bits(lengths[symbol] ?? 0, 3);
  // Literal/length lengths: 0 -> 2, 255 zeros, 256 -> 2, 28 zeros, 285 -> 1; distance 0 -> 1.
  code("11");
  code("0");
  bits(138 - 11, 7);
  code("0");
  bits(255 - 138 - 11, 7);
  code("11");
  code("0");
  bits(28 - 11, 7);
  code("10");
  code("10");
  code("10"); // the literal 0; then every (258, 1) pair is two zero bits
  const endAt = head.length + 2 * repeats;
  const out = new Uint8Array(Math.ceil((endAt + 2) / 8));
  head.forEach((bit, i) => {
    if (bit) out[i >> 3]! |= 1 << (i & 7);
  });
  for (const i of [endAt, endAt + 1]) out[i >> 3]! |= 1 << (i & 7);
  return out;
}

const escapeXml = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

type DocxBody = ReadonlyArray<string | readonly string[]>;

/** A DOCX of the paragraphs in order; a nested list is a one-row table whose cells hold those paragraphs. */
export function makeDocx(body: DocxBody): Uint8Array {
  return zip(docxEntries(body));
}

/** The stored entries of `makeDocx`, to add others to. */
export function docxEntries(body: DocxBody): ZipEntry[] {
  const paragraph = (text: string) =>
    `<w:p><w:r>${text
      .split("\t")
      .map((part) => `<w:t xml:space="preserve">${escapeXml(part)}</w:t>`)
      .join("<w:tab/>")}</w:r></w:p>`;
  const xml = body
    .map((item) =>
      typeof item === "string"
        ? paragraph(item)
        : `<w:tbl><w:tr>${item.map((cell) => `<w:tc>${paragraph(cell)}</w:tc>`).join("")}</w:tr></w:tbl>`,
    )
    .join("");
  const text = new TextEncoder();
  const parts: Array<readonly [string, string]> = [
    [
      "[Content_Types].xml",
      '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    ],
    [
      "_rels/.rels",
      '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    ],
    [
      "word/document.xml",
      `<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${xml}</w:body></w:document>`,
    ],
  ];
  return parts.map(([name, xml]) => ({ name, data: text.encode(xml) }));
}
