// An answer segmented piece by piece, as it streams, must be segmented
// exactly as the same answer segmented whole.

import { describe, expect, it } from "vitest";
import { doubleSingleLineFeeds } from "./lineBreaks";
import { segmentAnswer, type SegmentedAnswer } from "./growingSegments";
import { splitMarkdownSegments } from "./segments";

const whole = (text: string) => splitMarkdownSegments(doubleSingleLineFeeds(text));

/** Feeds `answer` in pieces cut at `cuts`; returns the texts where the growing result differed from the whole one. */
function stream(answer: string, cuts: readonly number[]): string[] {
  let state: SegmentedAnswer | null = null;
  const differing: string[] = [];
  for (const end of [...cuts, answer.length]) {
    const text = answer.slice(0, end);
    state = segmentAnswer(state, text);
    if (JSON.stringify(state.segments) !== JSON.stringify(whole(text))) differing.push(text);
    state.starts.forEach((start, i) => {
      if (doubleSingleLineFeeds(text.slice(start, state?.starts[i + 1] ?? text.length)) !== state?.segments[i]) {
        differing.push(`start ${start} of ${JSON.stringify(text)}`);
      }
    });
  }
  return differing;
}

describe("segmentAnswer", () => {
  it.each([
    ["paragraphs, one character at a time", "one\ntwo\n\nthree\nfour\nfive", 1],
    ["a list item that turns out not to be one", "a\nb\nc\n1\n1.5 apples\nd\n- e\n-f", 1],
    ["a fence opened late", "a\nb\nc\n```\nx\n\ny\n```\nz\nw", 2],
    ["a reference definition whose label runs over lines", "a\nb\nc\n[l\na\nb\nel]: /u\nd\ne", 1],
    ["a definition arriving at the end", "See [s].\nb\nc\nd\n[s]: https://example.com", 3],
    ["CRLF line ends", "one\r\ntwo\r\n\r\nthree\r\nfour\r\nfive", 1],
    ["single line feeds cut between a line feed and its pair", "a\nb\nc\n\nd\n\n\ne\nf", 1],
  ])("%s", (_, answer, step) => {
    const cuts = Array.from({ length: Math.ceil(answer.length / step) }, (_, i) => i * step);
    expect(stream(answer, cuts)).toEqual([]);
  });

  it("matches the whole-text segments for seeded random answers streamed in random pieces", () => {
    const lines = [
      "text",
      "*em*",
      "```",
      "~~~",
      "   ```",
      "  ```",
      "````",
      "``` js",
      "\t```",
      "- item",
      "1. one",
      "2) two",
      "  cont",
      "    code",
      "   - deep",
      "> quote",
      "> ```",
      "<!--",
      "-->",
      "<pre>",
      "</pre>",
      "<div>",
      "<?php",
      "?>",
      "",
      "[a]",
      "[a]: /u",
      "# h",
      "---",
      "\tx",
      " text",
      "1",
      "1.",
      "-",
    ];
    let seed = 11;
    const random = (below: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return Math.floor((seed / 2147483648) * below);
    };
    const differing: string[] = [];
    for (let n = 0; n < 300; n += 1) {
      const answer = Array.from({ length: 4 + random(14) }, () => lines[random(lines.length)]).join(
        random(3) ? "\n" : "\n\n",
      );
      const cuts: number[] = [];
      for (let at = 0; at < answer.length; at += 1 + random(6)) cuts.push(at);
      differing.push(...stream(answer, cuts));
    }
    expect(differing).toEqual([]);
  });

  it("scans a new answer whole", () => {
    const first = segmentAnswer(null, "a\nb\nc\nd");
    expect(segmentAnswer(first, "x\ny").segments).toEqual(["x\n\n", "y"]);
  });
});
