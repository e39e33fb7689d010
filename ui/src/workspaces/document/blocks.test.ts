// A document's export with blocks missing, and its comparison rows: every
// missing block is named, and each source block stands beside its own
// translation however many paragraphs the translation has.

import { describe, expect, it } from "vitest";
import { comparisonOf, exportText, missingBlocks, partialExportText, type Block } from "./blocks";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const block = (id: string, patch: Partial<Block>): Block => ({
  id,
  type: "text",
  content: `Source ${id}.`,
  translation: "",
  status: "pending",
  ...patch,
});

// One block of each way to stand after a stopped run.
const BLOCKS: readonly Block[] = [
  block("1", { status: "done", translation: "译一。\n\n译一续。" }),
  block("2", { status: "translating", translation: "译二半" }),
  block("3", { status: "error", error: "服务出错" }),
  block("4", { type: "image", content: PNG }),
  block("5", { status: "skipped" }),
  block("6", { status: "done", translation: "  " }),
  block("7", { status: "done", translation: "译七。" }),
  block("8", { content: `${"长".repeat(30)}\n\n${"句".repeat(30)}` }),
];

describe("exporting a document with blocks missing", () => {
  it("finds every block without a translation to export", () => {
    expect(missingBlocks(BLOCKS)).toEqual([1, 2, 3, 4, 5, 7]);
    expect(missingBlocks(BLOCKS.filter((b) => b.status === "done" && b.translation.trim() !== ""))).toEqual([]);
  });

  it("keeps only the translated blocks, with no empty lines where the others were", () => {
    expect(partialExportText(BLOCKS, "translated")).toBe("译一。\n\n译一续。\n\n译七。");
  });

  it("puts a placeholder naming each missing block, why, and how its source begins", () => {
    expect(partialExportText(BLOCKS, "marked").split("\n\n")).toEqual([
      "译一。",
      "译一续。",
      "[第 2 段翻译未完成：Source 2.]",
      "[第 3 段翻译失败：Source 3.]",
      "[第 4 段（图片）未翻译]",
      "[第 5 段已跳过：Source 5.]",
      "[第 6 段译文为空：Source 6.]",
      "译七。",
      `[第 8 段未翻译：${"长".repeat(30)} ${"句".repeat(9)}…]`,
    ]);
  });

  it("writes a complete document as every translation joined by a blank line", () => {
    const done = [block("a", { status: "done", translation: "A" }), block("b", { status: "done", translation: "B" })];
    expect(exportText(done)).toBe("A\n\nB");
  });
});

describe("comparison rows of a document", () => {
  it("pairs each block with its own translation, several paragraphs or none", () => {
    const comparison = comparisonOf(BLOCKS);
    if (!comparison.paired) throw new Error("a document always pairs");
    expect(comparison.rows).toHaveLength(BLOCKS.length);
    expect(comparison.rows.slice(0, 5)).toEqual([
      { src: "Source 1.", tgt: "译一。\n\n译一续。" },
      { src: "Source 2.", tgt: "译二半" },
      { src: "Source 3.", tgt: "", missing: "翻译失败" },
      { src: PNG, tgt: "" },
      { src: "Source 5.", tgt: "", missing: "已跳过" },
    ]);
    expect(comparison.rows[6]).toEqual({ src: "Source 7.", tgt: "译七。" });
  });
});
