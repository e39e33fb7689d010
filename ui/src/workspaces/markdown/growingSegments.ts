// The segments of an answer that grows while it streams, found without
// scanning the whole answer again at every frame: only the tail from the
// start of the second-to-last segment is scanned anew.
//
// Why that is sound: segments are cut at line starts of the formatted text
// (single line feeds doubled), which are line starts of the answer itself, so
// each segment is the doubled form of a piece of the answer and doubling the
// pieces one by one gives the same text. A cut depends only on the lines up to
// the line it stands before; the second-to-last cut stands before a line that
// a later cut shows to be complete, so it and every cut before it stay as the
// answer grows, unless the answer may now define a link reference, which
// ends all cutting: then the whole answer is scanned again.

import { doubleSingleLineFeeds } from "./lineBreaks";
import { mayDefineLinkReference, splitMarkdownSegments } from "./segments";

export interface SegmentedAnswer {
  /** The answer as received. */
  readonly text: string;
  /** splitMarkdownSegments(doubleSingleLineFeeds(text)). */
  readonly segments: readonly string[];
  /** Where each segment starts in `text`. */
  readonly starts: readonly number[];
}

const isSingleLineFeed = (text: string, at: number) =>
  text[at] === "\n" && text[at - 1] !== "\n" && text[at + 1] !== "\n";

/** Where each of `segments`, the cut doubled form of `text`, starts in `text`. */
function startsIn(text: string, segments: readonly string[]): number[] {
  const starts: number[] = [];
  let at = 0;
  let doubled = 0;
  for (const segment of segments) {
    starts.push(at);
    const end = doubled + segment.length;
    while (doubled < end) {
      doubled += isSingleLineFeed(text, at) ? 2 : 1;
      at += 1;
    }
  }
  return starts;
}

function segmentWhole(text: string): SegmentedAnswer {
  const segments = splitMarkdownSegments(doubleSingleLineFeeds(text));
  return { text, segments, starts: startsIn(text, segments) };
}

/** The segments of `text`, reusing those of `previous` when `text` continues it. */
export function segmentAnswer(previous: SegmentedAnswer | null, text: string): SegmentedAnswer {
  if (!previous || previous.segments.length < 3 || !text.startsWith(previous.text)) return segmentWhole(text);
  // A label may run over lines, so a definition may begin before the tail: test the whole answer.
  if (mayDefineLinkReference(text)) return segmentWhole(text);
  const kept = previous.segments.length - 2;
  const from = previous.starts[kept] ?? 0;
  const tail = text.slice(from);
  const tailSegments = splitMarkdownSegments(doubleSingleLineFeeds(tail));
  return {
    text,
    segments: [...previous.segments.slice(0, kept), ...tailSegments],
    starts: [...previous.starts.slice(0, kept), ...startsIn(tail, tailSegments).map((start) => start + from)],
  };
}
