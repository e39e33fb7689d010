// Bounds on a DOCX archive, checked before its parts are read. Each part is
// inflated whole into memory, and a ZIP entry of a few hundred kilobytes can
// inflate to gigabytes, so a DOCX is refused when
//   - its entries together inflate to more than MAX_DOCX_INFLATED_BYTES
//     (64 MiB, as much as the host reads of any file), or
//   - it holds more than MAX_DOCX_ENTRIES entries (4096; a long illustrated
//     document has a few hundred), or
//   - its directory is ZIP64, spread over several disks, or inconsistent, so
//     that the sizes read here might not be the ones the ZIP reader uses.
//
// Two steps, cheapest first. `docxArchiveRefusal` reads the end record and
// the central directory and sums the declared sizes, inflating nothing. A
// declared size can lie, so `docxInflationRefusal` then inflates every entry
// once as a stream through the same ZIP reader that later reads the parts,
// dropping each piece as it is counted, and stops at the bound. After both
// pass, the reader inflates the same entries to the same bytes: at most the
// bound.

import { t } from "../../i18n";
import type JSZip from "jszip";

export const MAX_DOCX_INFLATED_BYTES = 64 * 1024 * 1024;
export const MAX_DOCX_ENTRIES = 4096;

export const docxTooLarge = () => t("document.docx.tooLarge");
export const docxTooManyEntries = () => t("document.docx.tooManyEntries", { max: MAX_DOCX_ENTRIES });
export const docxUnsupportedZip = () => t("document.docx.unsupportedZip");
export const docxDamaged = () => t("document.docx.damaged");

const END_SIGNATURE = 0x06054b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const END_SIZE = 22;
const CENTRAL_SIZE = 46;
const MAX_COMMENT = 0xffff;
// A field at its largest value means "see the ZIP64 record".
const WIDE16 = 0xffff;
const WIDE32 = 0xffffffff;

/**
 * Why the archive must not be inflated, or null when its directory is sound
 * and declares at most the bounds above. Reads only the end record and the
 * central directory; never throws.
 */
export function docxArchiveRefusal(bytes: Uint8Array): string | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u16 = (at: number) => view.getUint16(at, true);
  const u32 = (at: number) => view.getUint32(at, true);

  // The last end record, as the ZIP reader takes it; it lies within the
  // largest comment of the file's end.
  let end = -1;
  for (let at = bytes.length - END_SIZE; at >= 0 && at >= bytes.length - END_SIZE - MAX_COMMENT; at -= 1) {
    if (u32(at) === END_SIGNATURE) {
      end = at;
      break;
    }
  }
  if (end < 0) return docxDamaged();

  const disk = u16(end + 4);
  const directoryDisk = u16(end + 6);
  const entriesHere = u16(end + 8);
  const entries = u16(end + 10);
  const directorySize = u32(end + 12);
  const directoryStart = u32(end + 16);
  if (
    [disk, directoryDisk, entriesHere, entries].includes(WIDE16) ||
    directorySize === WIDE32 ||
    directoryStart === WIDE32
  ) {
    return docxUnsupportedZip();
  }
  if (disk !== 0 || directoryDisk !== 0 || entriesHere !== entries) return docxUnsupportedZip();
  if (entries > MAX_DOCX_ENTRIES) return docxTooManyEntries();
  // The directory must end exactly where the end record starts: the reader
  // then finds the same entries as this walk (it shifts a misplaced one).
  if (directoryStart + directorySize !== end) return docxDamaged();

  let at = directoryStart;
  let inflated = 0;
  for (let n = 0; n < entries; n += 1) {
    if (at + CENTRAL_SIZE > end || u32(at) !== CENTRAL_SIGNATURE) return docxDamaged();
    const compressedSize = u32(at + 20);
    const size = u32(at + 24);
    if (compressedSize === WIDE32 || size === WIDE32 || u16(at + 34) === WIDE16 || u32(at + 42) === WIDE32) {
      return docxUnsupportedZip();
    }
    inflated += size;
    at += CENTRAL_SIZE + u16(at + 28) + u16(at + 30) + u16(at + 32);
  }
  if (at !== end) return docxDamaged();
  return inflated > MAX_DOCX_INFLATED_BYTES ? docxTooLarge() : null;
}

// A documented JSZip call its type declarations leave out.
interface StreamingEntry {
  internalStream(type: "uint8array"): JSZip.JSZipStreamHelper<Uint8Array>;
}

/** Streams one entry, counting on from `start`; settles as soon as the count passes `limit`. */
function countEntry(entry: StreamingEntry, start: number, limit: number): Promise<number> {
  return new Promise((resolve, reject) => {
    let count = start;
    const stream = entry.internalStream("uint8array");
    stream
      .on("data", (piece) => {
        if (count > limit) return;
        count += piece.length;
        if (count > limit) {
          // Pausing stops the reading of compressed data; the piece being
          // inflated still ends, and is dropped like every other.
          stream.pause();
          resolve(count);
        }
      })
      .on("error", reject)
      .on("end", () => resolve(count))
      .resume();
  });
}

/**
 * The bytes that the archive's entries inflate to, counted up to the first
 * piece past `limit` (then inflation stops). Keeps none of them. Rejects when
 * the archive cannot be read.
 */
export async function inflatedSizeUpTo(bytes: Uint8Array, limit: number): Promise<number> {
  const { default: JSZipReader } = await import("jszip");
  const zip = await JSZipReader.loadAsync(bytes);
  let total = 0;
  for (const entry of Object.values(zip.files)) {
    if (entry.dir) continue;
    total = await countEntry(entry as unknown as StreamingEntry, total, limit);
    if (total > limit) break;
  }
  return total;
}

/** Why the archive's parts must not be read after all, or null: its entries really inflate within the bound. */
export async function docxInflationRefusal(bytes: Uint8Array): Promise<string | null> {
  try {
    return (await inflatedSizeUpTo(bytes, MAX_DOCX_INFLATED_BYTES)) > MAX_DOCX_INFLATED_BYTES ? docxTooLarge() : null;
  } catch {
    return docxDamaged();
  }
}
