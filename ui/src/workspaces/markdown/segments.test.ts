// Segments must render, one after another, exactly as the whole text renders.

import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import Markdown from "react-markdown";
import { describe, expect, it } from "vitest";
import { doubleSingleLineFeeds } from "./lineBreaks";
import { splitMarkdownSegments } from "./segments";

// The renderer puts one line feed between top-level blocks; the view puts one between segments.
const html = (text: string) =>
  renderToStaticMarkup(createElement(Markdown, null, text))
    .replace(/\n+/g, "\n")
    .trim();
const segmentedHtml = (segments: string[]) => segments.map(html).filter(Boolean).join("\n");

const answers: ReadonlyArray<readonly [string, string]> = [
  ["paragraphs", "第一段\n第二段\n\n\n第三段"],
  ["a fenced code block with blank lines", "Intro\n```js\nconst a = 1;\n\nconst b = 2;\n```\nAfter"],
  ["a tilde fence closed only by a longer one", "~~~~\ncode\n~~~\n\nstill code\n~~~~~\nout"],
  ["a fence still open while streaming", "Text\n```\nline one\nline two"],
  ["a backtick line that is no fence", "``` a ` b\nnext"],
  ["a loose list", "- one\n- two\n\n- three\nend"],
  ["an ordered list", "1. a\n2. b\n10) c\nafter"],
  ["a list item with a fence inside", "- item\n\n  ```\n  x\n\ny\n  ```\nz"],
  ["a numbered step with indented code", "1. Install:\n   ```bash\n   npm i\n   ```\n2. Run\nDone\n```\nx\n```\nEnd"],
  ["an item's fence closed by a line in column 0", "1. a\n   ```\n   b\n```\nc\n```\nd"],
  ["an HTML comment in a list item", "- a\n  <!--\nfoo\n```\nbar\n-->\nbaz\n```"],
  ["an HTML comment across blank lines", "<!--\n\n**not bold**\n\n-->\n**bold**"],
  ["a pre block across blank lines", "<pre>\n\n*a*\n\n</pre>\n*b*"],
  ["indented code", "para\n\n    code 1\n\n    code 2\nnext"],
  ["block quotes", "> quoted\n> more\nplain\n> again"],
  ["headings and rules", "# Title\ntext\n---\n## Sub"],
  ["a reference definition", 'See [the site][s].\nMore text.\n[s]: https://example.com "Example"'],
  ["a definition behind a quote marker", "[x] here\n> [x]: https://example.com"],
  ["CRLF line ends", "one\r\ntwo\r\n\r\nthree"],
];

describe("markdown segments", () => {
  it.each(answers)("%s render as the whole text does", (_, answer) => {
    const text = doubleSingleLineFeeds(answer);
    const segments = splitMarkdownSegments(text);
    expect(segments.join("")).toBe(text);
    expect(segmentedHtml(segments)).toBe(html(text));
  });

  it("render as the whole text does for seeded random mixtures of block starts", () => {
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
      "<![CDATA[",
      "]]>",
      "",
      "[a]",
      "[a]: /u",
      "# h",
      "---",
      "* * *",
      "\tx",
      " text",
    ];
    let seed = 7;
    const random = (below: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return Math.floor((seed / 2147483648) * below);
    };
    const differing: string[] = [];
    for (let n = 0; n < 400; n += 1) {
      const answer = Array.from({ length: 3 + random(12) }, () => lines[random(lines.length)]).join("\n");
      const text = doubleSingleLineFeeds(answer);
      if (segmentedHtml(splitMarkdownSegments(text)) !== html(text)) differing.push(answer);
    }
    expect(differing).toEqual([]);
  }, 20_000);

  it("keeps cutting after a numbered step with indented code", () => {
    const text = doubleSingleLineFeeds("1. Install:\n   ```\n   npm i\n   ```\nDone\nNext");
    expect(splitMarkdownSegments(text).slice(-2)).toEqual(["Done\n\n", "Next"]);
  });

  it("cuts plain paragraphs apart, so only the last one changes while an answer grows", () => {
    const text = doubleSingleLineFeeds("one\ntwo\nthree");
    expect(splitMarkdownSegments(text)).toEqual(["one\n\n", "two\n\n", "three"]);
    expect(splitMarkdownSegments(`${text} and more`).slice(0, 2)).toEqual(["one\n\n", "two\n\n"]);
  });
});

describe("line feeds", () => {
  it.each([
    ["a\nb", "a\n\nb"],
    ["a\n\nb", "a\n\nb"],
    ["a\n\n\nb", "a\n\n\nb"],
    ["\na\n", "\n\na\n\n"],
    ["a\r\nb", "a\r\n\nb"],
  ])("%j becomes %j", (text, doubled) => {
    expect(doubleSingleLineFeeds(text)).toBe(doubled);
  });
});
