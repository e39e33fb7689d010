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

/** Sub-pieces that each end with one of the level's marks, then the rest when not empty. */
function splitAfterMarks(piece: string, marks: RegExp): string[] {
  const parts: string[] = [];
  let start = 0;
  marks.lastIndex = 0;
  for (let found = marks.exec(piece); found !== null; found = marks.exec(piece)) {
    const end = found.index + 1;
    parts.push(piece.slice(start, end));
    start = end;
  }
  if (start < piece.length) parts.push(piece.slice(start));
  return parts;
}

function subPieces(piece: string, level: Exclude<Level, { kind: "hard" }>): string[] {
  if (level.kind === "kept") return splitAfterMarks(piece, level.marks);
  return piece.split(level.separator).filter((part) => part !== "");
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
  // A chunk longer than the limit is a single sub-piece too long on its own: finer levels take it.
  const emit = (chunk: string) => {
    if (chunk.length > limit) chunkPiece(chunk, depth + 1, limit, out);
    else out.push(chunk);
  };
  let current = "";
  for (const part of subPieces(piece, level)) {
    const wouldBe = current.length + (current === "" ? 0 : join.length) + part.length;
    if (wouldBe > limit) {
      if (current !== "") emit(current);
      current = part;
    } else {
      current = current === "" ? part : current + join + part;
    }
  }
  if (current !== "") emit(current);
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
