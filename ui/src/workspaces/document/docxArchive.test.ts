import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import {
  docxDamaged,
  docxTooLarge,
  docxTooManyEntries,
  docxUnsupportedZip,
  MAX_DOCX_ENTRIES,
  MAX_DOCX_INFLATED_BYTES,
  docxArchiveRefusal,
  docxInflationRefusal,
  inflatedSizeUpTo,
} from "./docxArchive";
import { deflatedZeros, makeDocx, zip } from "./testing/docx";

const MiB = 1024 * 1024;
/** Deflate data of at least `bytes` zeros. */
const zerosOf = (bytes: number) => deflatedZeros(Math.ceil(bytes / 258));
const inflatedLength = (bytes: number) => 1 + 258 * Math.ceil(bytes / 258);

const docx = makeDocx(["第一段", ["单元格"], "最后一段"]);

/** A copy of `archive` (no comment, so its end record is the last 22 bytes) changed by `edit`. */
function patched(archive: Uint8Array, edit: (view: DataView, end: number, firstEntry: number) => void): Uint8Array {
  const copy = archive.slice();
  const view = new DataView(copy.buffer);
  const end = copy.length - 22;
  edit(view, end, view.getUint32(end + 16, true));
  return copy;
}

const empties = (count: number) =>
  zip(Array.from({ length: count }, (_, i) => ({ name: `e${i}`, data: new Uint8Array() })));
/** Entries that declare these inflated sizes over a few bytes of data each (the directory check inflates nothing). */
const declaring = (...sizes: number[]) =>
  zip(sizes.map((size, i) => ({ name: `part${i}.xml`, data: zerosOf(1000), inflatedSize: size })));

describe("the directory check, before anything is inflated", () => {
  it.each<[string, Uint8Array, string | null]>([
    ["a DOCX made here", docx, null],
    [
      "entries declaring exactly the bound together",
      declaring(MAX_DOCX_INFLATED_BYTES / 2, MAX_DOCX_INFLATED_BYTES / 2),
      null,
    ],
    [
      "entries declaring one byte past it together",
      declaring(MAX_DOCX_INFLATED_BYTES / 2, MAX_DOCX_INFLATED_BYTES / 2 + 1),
      docxTooLarge(),
    ],
    // The reported attack: about 300 KB that truly inflate to 300 MiB.
    [
      "a bomb that declares its true size",
      zip([{ name: "word/document.xml", data: zerosOf(300 * MiB), inflatedSize: inflatedLength(300 * MiB) }]),
      docxTooLarge(),
    ],
    ["as many entries as allowed", empties(MAX_DOCX_ENTRIES), null],
    ["one entry more", empties(MAX_DOCX_ENTRIES + 1), docxTooManyEntries()],
    [
      "the ZIP64 entry count",
      patched(docx, (v, end) => [8, 10].forEach((at) => v.setUint16(end + at, 0xffff, true))),
      docxUnsupportedZip(),
    ],
    [
      "the ZIP64 directory offset",
      patched(docx, (v, end) => v.setUint32(end + 16, 0xffffffff, true)),
      docxUnsupportedZip(),
    ],
    [
      "an entry's ZIP64 inflated size",
      patched(docx, (v, _, first) => v.setUint32(first + 24, 0xffffffff, true)),
      docxUnsupportedZip(),
    ],
    [
      "an entry's ZIP64 local offset",
      patched(docx, (v, _, first) => v.setUint32(first + 42, 0xffffffff, true)),
      docxUnsupportedZip(),
    ],
    ["an archive split over disks", patched(docx, (v, end) => v.setUint16(end + 4, 1, true)), docxUnsupportedZip()],
    [
      "fewer entries counted than the directory holds",
      patched(docx, (v, end) => [8, 10].forEach((at) => v.setUint16(end + at, 2, true))),
      docxDamaged(),
    ],
    [
      "more entries counted than the directory holds",
      patched(docx, (v, end) => [8, 10].forEach((at) => v.setUint16(end + at, 4, true))),
      docxDamaged(),
    ],
    [
      "a directory size one byte short",
      patched(docx, (v, end) => v.setUint32(end + 12, v.getUint32(end + 12, true) - 1, true)),
      docxDamaged(),
    ],
    [
      "an entry whose name runs past the directory",
      patched(docx, (v, _, first) => v.setUint16(first + 28, 0xfff0, true)),
      docxDamaged(),
    ],
    ["bytes before the archive", new Uint8Array([...new TextEncoder().encode("MZ stub"), ...docx]), docxDamaged()],
    ["text that is no archive", new TextEncoder().encode("not a zip"), docxDamaged()],
    ["an empty file", new Uint8Array(), docxDamaged()],
  ])("%s", (_, bytes, refusal) => {
    expect(docxArchiveRefusal(bytes)).toBe(refusal);
  });

  it("refuses every truncation of a DOCX without throwing", () => {
    for (let length = 0; length < docx.length; length += 1) {
      expect(docxArchiveRefusal(docx.subarray(0, length))).toBe(docxDamaged());
    }
  });
});

describe("counting what the entries really inflate to", () => {
  // Declares 1 KiB, really inflates to 1 GiB from about 1 MB.
  const liar = zip([{ name: "word/document.xml", data: zerosOf(1024 * MiB), inflatedSize: 1024 }]);

  it("counts a DOCX exactly, stored or deflated", async () => {
    const deflated = await (await JSZip.loadAsync(docx)).generateAsync({ type: "uint8array", compression: "DEFLATE" });
    const parts = await JSZip.loadAsync(docx);
    const sizes = await Promise.all(
      Object.values(parts.files).map(async (file) => (await file.async("uint8array")).length),
    );
    const total = sizes.reduce((sum, size) => sum + size, 0);
    expect(deflated.length).toBeLessThan(docx.length);
    expect(await inflatedSizeUpTo(docx, MAX_DOCX_INFLATED_BYTES)).toBe(total);
    expect(await inflatedSizeUpTo(deflated, MAX_DOCX_INFLATED_BYTES)).toBe(total);
    expect(await docxInflationRefusal(deflated)).toBeNull();
  });

  it.each([1 * MiB, MAX_DOCX_INFLATED_BYTES])("stops a lying entry just past a bound of %d bytes", async (limit) => {
    expect(docxArchiveRefusal(liar)).toBeNull();
    const counted = await inflatedSizeUpTo(liar, limit);
    expect(counted).toBeGreaterThan(limit);
    expect(counted).toBeLessThanOrEqual(limit + 64 * 1024);
  });

  // Every lie passes the directory check; the reader itself finds an entry
  // that inflates to other than it declares when the entry ends, and the
  // count stops one that would pass the bound before it gets there.
  it.each<[string, Uint8Array, string]>([
    ["an entry that lies past the bound", liar, docxTooLarge()],
    [
      "entries that each lie under the bound and together pass it",
      zip([0, 1, 2].map((i) => ({ name: `word/part${i}.xml`, data: zerosOf(30 * MiB), inflatedSize: 1024 }))),
      docxDamaged(),
    ],
    [
      "an entry that declares more than it inflates to",
      zip([{ name: "word/document.xml", data: zerosOf(1000), inflatedSize: 5000 }]),
      docxDamaged(),
    ],
    [
      "data that does not inflate",
      zip([{ name: "word/document.xml", data: new Uint8Array([0xff, 0xff, 0xff, 0xff]), inflatedSize: 10 }]),
      docxDamaged(),
    ],
  ])("refuses %s", async (_, archive, refusal) => {
    expect(docxArchiveRefusal(archive)).toBeNull();
    expect(await docxInflationRefusal(archive)).toBe(refusal);
  });
});
