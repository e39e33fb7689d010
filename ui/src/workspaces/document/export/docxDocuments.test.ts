// The Word exports read back from their XML: what each piece of a
// translation's Markdown becomes, how notes and lists are numbered across
// blocks, and the bilingual table with its pictures.

import { describe, expect, it } from "vitest";
import type { Block, ExportPart } from "../blocks";
import {
  bilingualDocx,
  pngSize,
  SOURCE_HEADING,
  TRANSLATION_HEADING,
  translatedDocx,
  UNREADABLE_PICTURE,
} from "./docxDocuments";
import { CODE_FONT } from "./markdownDocx";
import { all, bodyParagraphs, openDocx, propertyOf, runWith, textOf } from "./testing/docxXml";

// A 1×1 PNG.
export const PIXEL_PNG =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

const block = (content: string, type: Block["type"] = "text"): Block => ({
  id: content,
  type,
  content,
  translation: "",
  status: "done",
});
const parts = (...texts: string[]): ExportPart[] =>
  texts.map((text, index) => ({ block: block(`source ${index + 1}`), index, text, placeholder: false }));

const translated = async (...texts: string[]) => openDocx(await translatedDocx(parts(...texts)));

describe("a translation's Markdown in Word", () => {
  it("keeps headings, emphasis, code, links and line breaks", async () => {
    const { document } = await translated(
      "# 合同\n\n## 第一条 定义\n\n本**条款**中*甲方*指 `ACME`，~~旧称~~ 见 [官网](https://example.com)。\n第二行",
      "```\nint x;\nint y;\n```\n\n> 引文\n\n---\n\n<b>原样</b>",
    );
    const paragraphs = bodyParagraphs(document);
    expect(paragraphs.map(textOf)).toEqual([
      "合同",
      "第一条 定义",
      "本条款中甲方指 ACME，旧称 见 官网。\n第二行",
      "int x;",
      "int y;",
      "引文",
      "",
      "<b>原样</b>",
    ]);
    expect(paragraphs.slice(0, 3).map((p) => propertyOf(p, "w:pStyle"))).toEqual(["Heading1", "Heading2", null]);
    const body = document.documentElement;
    expect(all(runWith(body, "条款")!, "w:b")).toHaveLength(1);
    expect(all(runWith(body, "甲方")!, "w:i")).toHaveLength(1);
    expect(all(runWith(body, "旧称")!, "w:strike")).toHaveLength(1);
    expect(all(runWith(body, "ACME")!, "w:rFonts")[0]?.getAttribute("w:ascii")).toBe(CODE_FONT);
    expect(all(runWith(body, "int x;")!, "w:rFonts")[0]?.getAttribute("w:ascii")).toBe(CODE_FONT);
    expect(runWith(body, "官网")!.parentElement?.tagName).toBe("w:hyperlink");
    expect(Number(all(paragraphs[5]!, "w:ind")[0]?.getAttribute("w:left"))).toBeGreaterThan(0);
    expect(all(paragraphs[6]!, "w:bottom")).toHaveLength(1);
  });

  it("numbers lists by level, each ordered list from its own start, with task boxes", async () => {
    const { document, numbering } = await translated(
      "1. 甲\n   - 甲一\n     1. 甲一一\n2. 乙\n\n   乙的第二段\n\n段落\n\n1. 重新开始\n\n中间\n\n3. 从三起\n\n- [x] 已办\n- [ ] 待办",
    );
    const items = bodyParagraphs(document).map((p) => ({
      text: textOf(p),
      level: propertyOf(p, "w:ilvl"),
      list: propertyOf(p, "w:numId"),
    }));
    expect(items.map(({ text, level }) => [text, level])).toEqual([
      ["甲", "0"],
      ["甲一", "1"],
      ["甲一一", "2"],
      ["乙", "0"],
      ["乙的第二段", null],
      ["段落", null],
      ["重新开始", "0"],
      ["中间", null],
      ["从三起", "0"],
      ["☑ 已办", "0"],
      ["☐ 待办", "0"],
    ]);
    // 甲 and 乙 are one list; the list after the paragraph, the one from 3 and each nested list are lists of their own.
    const [first, nested, inner, second, , , again, , fromThree] = items.map((item) => item.list);
    expect(second).toBe(first);
    expect(new Set([first, nested, inner, again, fromThree]).size).toBe(5);
    // The list that starts at 3 counts from 3.
    const abstractOf = (numId: string | null | undefined) =>
      all(numbering!, "w:num")
        .find((num) => num.getAttribute("w:numId") === numId)
        ?.getElementsByTagName("w:abstractNumId")[0]
        ?.getAttribute("w:val");
    const startOf = (numId: string | null | undefined) =>
      all(numbering!, "w:abstractNum")
        .find((abstract) => abstract.getAttribute("w:abstractNumId") === abstractOf(numId))
        ?.getElementsByTagName("w:start")[0]
        ?.getAttribute("w:val");
    expect([startOf(first), startOf(fromThree)]).toEqual(["1", "3"]);
  });

  it("makes a table of every row, short rows filled, the header bold and repeated", async () => {
    const { document } = await translated(
      "| 条款 | 金额 | 备注 |\n|:--|--:|:-:|\n| 租金 | 100 |\n| 押金 | **200** | 无 |",
    );
    const [table] = all(document, "w:tbl");
    const rows = all(table!, "w:tr").map((row) => all(row, "w:tc").map(textOf));
    expect(rows).toEqual([
      ["条款", "金额", "备注"],
      ["租金", "100", ""],
      ["押金", "200", "无"],
    ]);
    expect(all(all(table!, "w:tr")[0]!, "w:tblHeader")[0]?.getAttribute("w:val")).toBeNull();
    expect(all(runWith(table!, "条款")!, "w:b")).toHaveLength(1);
    expect(all(all(table!, "w:tr")[1]!, "w:jc").map((jc) => jc.getAttribute("w:val"))).toEqual([
      "left",
      "right",
      "center",
    ]);
  });

  it("turns footnotes into Word notes numbered through the document, one block's labels apart from another's", async () => {
    const { document, footnotes } = await translated(
      "甲方[^1]与乙方[^n]，再提甲方[^1]。\n\n[^1]: 甲方的注。\n[^n]: 乙方的注，含 | 表 |\n\n[^unused]: 没有引用的注。",
      "第二块[^1]。\n\n[^1]: 第二块的注。",
      "[链接里的注[^x]](https://example.com) 与 [相对](./a.md)\n\n[^x]: 链接的注。",
    );
    const references = all(document, "w:footnoteReference").map((r) => r.getAttribute("w:id"));
    expect(references).toEqual(["1", "2", "3", "4"]);
    // A note inside a link's text is a real note too, referenced once.
    expect(all(document, "w:hyperlink").flatMap((link) => all(link, "w:footnoteReference"))).toHaveLength(1);
    const notes = Object.fromEntries(
      all(footnotes!, "w:footnote")
        .filter((note) => Number(note.getAttribute("w:id")) > 0)
        .map((note) => [note.getAttribute("w:id"), textOf(note)]),
    );
    expect(notes).toEqual({ "1": "甲方的注。", "2": "乙方的注，含 | 表 |", "3": "第二块的注。", "4": "链接的注。" });
    const paragraphs = bodyParagraphs(document).map(textOf);
    // The second mention of a note repeats its number; a note nothing points at stays as text.
    expect(paragraphs).toEqual([
      "甲方与乙方，再提甲方1。",
      "[unused] 没有引用的注。",
      "第二块。",
      "链接里的注 与 相对 <./a.md>",
    ]);
    expect(all(runWith(document, "1")!, "w:vertAlign")[0]?.getAttribute("w:val")).toBe("superscript");
  });

  it("writes a placeholder as it is, never as Markdown, and an empty document still opens", async () => {
    const placeholder: ExportPart = {
      block: block("x"),
      index: 1,
      text: "[第 2 段翻译失败：**源** [^1]…]",
      placeholder: true,
    };
    const { document } = await openDocx(await translatedDocx([placeholder]));
    expect(bodyParagraphs(document).map(textOf)).toEqual(["[第 2 段翻译失败：**源** [^1]…]"]);
    expect(all(document, "w:footnoteReference")).toEqual([]);
    const empty = await openDocx(await translatedDocx([]));
    expect(all(empty.document, "w:body")).toHaveLength(1);
  });
});

describe("the bilingual Word table", () => {
  it("puts each block's source beside its translation under a header row, page pictures as pictures", async () => {
    const rows: ExportPart[] = [
      {
        block: block("第一段原文\n第二行\n\n另一段"),
        index: 0,
        text: "# Heading\n\nText[^a]\n\n[^a]: Note",
        placeholder: false,
      },
      { block: block(PIXEL_PNG, "image"), index: 1, text: "| a | b |\n|---|---|\n| 1 | 2 |", placeholder: false },
      { block: block("data:image/png;base64,bm90IGEgcG5n", "image"), index: 2, text: "", placeholder: false },
      { block: block("缺失的原文"), index: 3, text: "[第 4 段未翻译：缺失的原文]", placeholder: true },
    ];
    const { document, footnotes, files } = await openDocx(await bilingualDocx(rows));
    const [table] = all(document, "w:tbl");
    const tableRows = all(table!, "w:tr").filter((row) => row.parentElement === table);
    const cells = tableRows.map((row) => Array.from(row.children).filter((c) => c.tagName === "w:tc"));
    expect(cells.map((row) => row.length)).toEqual([2, 2, 2, 2, 2]);
    expect(cells[0]!.map(textOf)).toEqual([SOURCE_HEADING, TRANSLATION_HEADING]);
    expect(all(tableRows[0]!, "w:tblHeader")).toHaveLength(1);
    const paragraphsOf = (cell: Element) =>
      Array.from(cell.children)
        .filter((c) => c.tagName === "w:p")
        .map(textOf);
    expect(paragraphsOf(cells[1]![0]!)).toEqual(["第一段原文\n第二行", "另一段"]);
    expect(paragraphsOf(cells[1]![1]!)).toEqual(["Heading", "Text"]);
    expect(all(footnotes!, "w:footnote").map(textOf)).toContain("Note");
    // The picture: a drawing in the source cell, the PNG in the package; the translation's table nested beside it.
    expect(all(cells[2]![0]!, "w:drawing")).toHaveLength(1);
    expect(files.filter((name) => name.startsWith("word/media/") && name.endsWith(".png"))).toHaveLength(1);
    expect(all(cells[2]![1]!, "w:tbl")).toHaveLength(1);
    expect(Array.from(cells[2]![1]!.children).at(-1)?.tagName).toBe("w:p");
    expect(paragraphsOf(cells[3]![0]!)).toEqual([UNREADABLE_PICTURE]);
    expect(paragraphsOf(cells[3]![1]!)).toEqual([""]);
    expect(paragraphsOf(cells[4]!.at(1)!)).toEqual(["[第 4 段未翻译：缺失的原文]"]);
  });

  it("leaves out what XML cannot hold: a PDF's form feed, control characters, a lone surrogate", async () => {
    const dirty: ExportPart[] = [
      { block: block("第一页\f第二页\u0001"), index: 0, text: "译文\u0007**粗**\uD800体\u000B", placeholder: false },
      { block: block("源\u0000"), index: 1, text: "[第 2 段未翻译：源\u0000]", placeholder: true },
    ];
    // openDocx fails on a part that is not well-formed.
    const { document } = await openDocx(await bilingualDocx(dirty));
    const cells = all(document, "w:tc").map(textOf);
    expect(cells).toEqual([
      SOURCE_HEADING,
      TRANSLATION_HEADING,
      "第一页第二页",
      "译文粗体",
      "源",
      "[第 2 段未翻译：源]",
    ]);
    const emoji = await translated("表情 😀 留下");
    expect(bodyParagraphs(emoji.document).map(textOf)).toEqual(["表情 😀 留下"]);
  });

  it.each([
    ["a PNG's header", PIXEL_PNG.slice("data:image/png;base64,".length), { width: 1, height: 1 }],
    ["no PNG", "bm90IGEgcG5nIGF0IGFsbCwgbm90IGF0IGFsbA==", null],
    ["a cut PNG", "iVBORw0KGgo=", null],
  ])("pngSize of %s", (_, base64, size) => {
    expect(pngSize(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)))).toEqual(size);
  });
});
