// Cuts a long text into chunks short enough for one request each, at the most
// natural boundary it finds: blank lines, then line feeds, sentence ends,
// commas, spaces, and as a last resort anywhere. Lengths are UTF-16 code units.
// Pure: no state, no I/O, never fails.

export const DEFAULT_CHUNK_LENGTH = 1000;

/** How a level cuts: the separator disappears, stays at the end of its piece, or there is none. */
type Level =
  | { readonly kind: "removed"; readonly separator: string }
  | { readonly kind: "kept"; readonly marks: RegExp }
  | { readonly kind: "hard" };

const LEVELS: readonly Level[] = [
  { kind: "removed", separator: "\n\n" },
  { kind: "removed", separator: "\n" },
  { kind: "kept", marks: /[。！？.!?]/g },
  { kind: "kept", marks: /[，,]/g },
  { kind: "removed", separator: " " },
  { kind: "hard" },
];

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/** Runs of `limit` code units; a cut that would part a surrogate pair falls one unit earlier. */
function hardCut(piece: string, limit: number, out: string[]): void {
  let start = 0;
  while (start < piece.length) {
    let end = Math.min(start + limit, piece.length);
    // With a limit of one a pair cannot stay whole without an over-long chunk; the limit wins.
    if (
      end < piece.length &&
      end - 1 > start &&
      isHighSurrogate(piece.charCodeAt(end - 1)) &&
      isLowSurrogate(piece.charCodeAt(end))
    ) {
      end -= 1;
    }
    out.push(piece.slice(start, end));
    start = end;
  }
}

/**
 * Calls `take(start, end)` for each sub-piece of `piece` at `level`, in
 * order, as positions in `piece`: the parts between separators, empty ones
 * left out, or the parts that each end with one of the level's marks, then
 * the rest when not empty. Positions rather than strings: a 5 MB text would
 * otherwise become tens of thousands of short strings joined again.
 */
function forEachSubPiece(
  piece: string,
  level: Exclude<Level, { kind: "hard" }>,
  take: (start: number, end: number) => void,
): void {
  let start = 0;
  if (level.kind === "kept") {
    const marks = level.marks;
    marks.lastIndex = 0;
    for (let found = marks.exec(piece); found !== null; found = marks.exec(piece)) {
      take(start, found.index + 1);
      start = found.index + 1;
    }
    if (start < piece.length) take(start, piece.length);
    return;
  }
  const separator = level.separator;
  while (start <= piece.length) {
    const at = piece.indexOf(separator, start);
    const end = at === -1 ? piece.length : at;
    if (end > start) take(start, end);
    if (at === -1) break;
    start = at + separator.length;
  }
}

function chunkPiece(piece: string, depth: number, limit: number, out: string[]): void {
  if (piece.length <= limit) {
    out.push(piece);
    return;
  }
  const level = LEVELS[depth];
  if (level === undefined || level.kind === "hard") {
    hardCut(piece, limit, out);
    return;
  }
  const join = level.kind === "removed" ? level.separator : "";
  // The chunk being filled: its sub-pieces as start and end positions, and
  // the length of their join. Sub-pieces one separator apart are one slice
  // of `piece`, so a chunk is mostly made by a single slice.
  let bounds: number[] = [];
  let length = 0;
  const emit = () => {
    let oneSlice = true;
    for (let i = 2; i < bounds.length && oneSlice; i += 2) oneSlice = bounds[i] === bounds[i - 1]! + join.length;
    let chunk = piece.slice(bounds[0], oneSlice ? bounds[bounds.length - 1] : bounds[1]);
    for (let i = 2; !oneSlice && i < bounds.length; i += 2) chunk += join + piece.slice(bounds[i], bounds[i + 1]);
    // A chunk longer than the limit is a single sub-piece too long on its own: finer levels take it.
    if (chunk.length > limit) chunkPiece(chunk, depth + 1, limit, out);
    else out.push(chunk);
  };
  forEachSubPiece(piece, level, (start, end) => {
    const wouldBe = length + (length === 0 ? 0 : join.length) + (end - start);
    if (wouldBe > limit && length !== 0) {
      emit();
      bounds = [];
      length = 0;
    }
    length += (length === 0 ? 0 : join.length) + (end - start);
    bounds.push(start, end);
  });
  if (length !== 0) emit();
}

/**
 * The chunks of `text`, in order, each at most `maxLength` code units. A text
 * within the limit comes back whole and untrimmed, even when empty; otherwise
 * no chunk is empty. Chunks are not trimmed here.
 */
export function splitTextIntoChunks(text: string, maxLength: number = DEFAULT_CHUNK_LENGTH): string[] {
  const limit = Number.isFinite(maxLength) ? Math.max(1, Math.floor(maxLength)) : DEFAULT_CHUNK_LENGTH;
  if (text.length <= limit) return [text];
  const out: string[] = [];
  chunkPiece(text, 0, limit, out);
  return out;
}
