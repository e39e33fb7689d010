// The export formats' names and the bilingual Markdown text.

import { describe, expect, it } from "vitest";
import type { Block } from "../blocks";
import { EXPORT_FORMATS, exportFile, formatFileName, type ExportFormat } from "./exportFormats";

const text = (content: string, translation: string, status: Block["status"] = "done"): Block => ({
  id: content,
  type: "text",
  content,
  translation,
  status,
});

describe("export formats", () => {
  it.each([
    ["markdown", "report.final.pdf", "Translated_report.md"],
    ["docx", "report.final.pdf", "Translated_report.docx"],
    ["bilingualDocx", "合同.docx", "Bilingual_合同.docx"],
    ["bilingualMarkdown", "notes", "Bilingual_notes.md"],
  ] as const)("%s proposes a name for %s: %s", (format, fileName, proposed) => {
    expect(formatFileName(format, fileName)).toBe(proposed);
  });

  it("offers the translation as Markdown first, each format once", () => {
    expect(EXPORT_FORMATS.map((info) => info.format)).toEqual([
      "markdown",
      "docx",
      "bilingualDocx",
      "bilingualMarkdown",
    ]);
  });

  it("writes the bilingual Markdown as each source followed by its translation, pictures as images", async () => {
    const blocks: Block[] = [
      text("Heading\n\nFirst.", "# 标题\n\n第一。"),
      { id: "p", type: "image", content: "data:image/png;base64,AAAA", translation: "图中文字", status: "done" },
      text("Failed.", "", "error"),
      text("Last.", "最后。"),
    ];
    const pairs = ["Heading\n\nFirst.\n\n# 标题\n\n第一。", "![第 2 段原文](data:image/png;base64,AAAA)\n\n图中文字"];
    const file = async (mode: "translated" | "marked" | null, format: ExportFormat = "bilingualMarkdown") =>
      exportFile(format, blocks, mode);
    expect(await file("translated")).toEqual({ kind: "text", text: [...pairs, "Last.\n\n最后。"].join("\n\n---\n\n") });
    expect(await file("marked")).toEqual({
      kind: "text",
      text: [...pairs, "Failed.\n\n[第 3 段翻译失败：Failed.]", "Last.\n\n最后。"].join("\n\n---\n\n"),
    });
    // The translation's Markdown export stays what it was.
    expect(await file(null, "markdown")).toEqual({ kind: "text", text: "# 标题\n\n第一。\n\n图中文字\n\n\n\n最后。" });
  });
});
