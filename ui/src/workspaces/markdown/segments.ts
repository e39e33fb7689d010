// Cuts Markdown into top-level pieces that render alone exactly as they render
// together, so a streamed answer re-parses only its last piece per frame.
//
// A cut goes before a line that follows a blank line, starts in column 0 and
// does not start a list item, while no fenced code block and no HTML block of
// the kinds that run across blank lines is open: there every container of
// CommonMark has closed. Where a doubt remains the text is not cut: a
// possible link reference definition (which serves the whole document)
// leaves it whole, and so does, from there on, a fence or HTML block opened
// with indentation (it may sit in a list item that ends before it closes)
// once a line with less indentation follows.

type Open =
  | { kind: "none" }
  | { kind: "fence"; marker: string; length: number; indent: number }
  | { kind: "html"; end: RegExp; indent: number };

const NONE: Open = { kind: "none" };
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const FENCE_CLOSE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const HTML_BLOCKS: ReadonlyArray<readonly [RegExp, RegExp]> = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:[ \t>]|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];
const BLANK_LINE = /^[ \t]*$/;
const LIST_ITEM = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
// "[label]:" at the start of a line, also behind block-quote and list markers.
const DEFINITION = /^[ \t>]*(?:(?:[-+*]|\d{1,9}[.)])[ \t]+)?[ \t>]*\[(?:[^\]\\]|\\.)+\]:/m;

/** Leading columns of white space, a tab reaching the next multiple of four. */
function indentation(line: string): number {
  let columns = 0;
  for (const char of line) {
    if (char === " ") columns += 1;
    else if (char === "\t") columns += 4 - (columns % 4);
    else break;
  }
  return columns;
}

function next(open: Open, line: string): Open {
  if (open.kind === "fence") {
    const close = FENCE_CLOSE.exec(line);
    const marker = close?.[1];
    return marker && marker[0] === open.marker && marker.length >= open.length ? NONE : open;
  }
  if (open.kind === "html") return open.end.test(line) ? NONE : open;

  const fence = FENCE_OPEN.exec(line);
  const marker = fence?.[1];
  if (marker && !(marker[0] === "`" && (fence[2] ?? "").includes("`"))) {
    return { kind: "fence", marker: marker[0] ?? "`", length: marker.length, indent: indentation(line) };
  }
  for (const [start, end] of HTML_BLOCKS) {
    if (start.test(line)) return end.test(line) ? NONE : { kind: "html", end, indent: indentation(line) };
  }
  return NONE;
}

/** Whether a line of `text` may define a link reference, which serves the whole document. */
export function mayDefineLinkReference(text: string): boolean {
  return DEFINITION.test(text);
}

export function splitMarkdownSegments(text: string): string[] {
  // A line that may define a link reference serves every segment: no cuts.
  if (mayDefineLinkReference(text)) return [text];
  const lines = text.split("\n");
  const cuts: number[] = [];
  let open: Open = NONE;
  let offset = 0;
  let previousBlank = false;
  for (const line of lines) {
    if (open.kind !== "none" && open.indent > 0 && !BLANK_LINE.test(line) && indentation(line) < open.indent) break;
    if (open.kind === "none") {
      const first = line[0];
      if (
        previousBlank &&
        offset > 0 &&
        first !== undefined &&
        first !== " " &&
        first !== "\t" &&
        !LIST_ITEM.test(line)
      ) {
        cuts.push(offset);
      }
    }
    previousBlank = open.kind === "none" && BLANK_LINE.test(line);
    open = next(open, line);
    offset += line.length + 1;
  }
  const segments: string[] = [];
  let from = 0;
  for (const cut of cuts) {
    segments.push(text.slice(from, cut));
    from = cut;
  }
  segments.push(text.slice(from));
  return segments;
}
