import { describe, expect, it } from "vitest";
import { buildComparisonRows, filterComparisonRows } from "./rows";

describe("comparison rows", () => {
  it("pairs trimmed non-empty lines by position; the shorter side is empty in later rows", () => {
    expect(buildComparisonRows("一\n\n  二 \n三", "One\r\n\u3000\u00a0\ufeff\nTwo")).toEqual([
      { src: "一", tgt: "One" },
      { src: "二", tgt: "Two" },
      { src: "三", tgt: "" },
    ]);
  });

  it.each([
    ["", "", 0],
    ["\n \n\t", "\u0085\n", 0],
    ["a", "", 1],
    ["", "x\ny", 2],
  ])("source %j and target %j give %i rows", (source, target, count) => {
    expect(buildComparisonRows(source, target)).toHaveLength(count);
  });
});

describe("filtering", () => {
  const rows = buildComparisonRows("Straße\napple\nIstanbul\nnothing", "STRASSE\nABC pie\nİZMİR\n");

  it.each([
    ["", [0, 1, 2, 3]],
    ["abc", [1]],
    ["STRAßE", [0]],
    ["i̇zmi̇r", [2]],
    ["c p", [1]],
    [" apple", []],
  ])("query %j keeps rows %j in their order", (query, kept) => {
    expect(filterComparisonRows(rows, query)).toEqual(kept.map((i) => rows[i]));
  });
});
