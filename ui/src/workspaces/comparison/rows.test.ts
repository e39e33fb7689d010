import { describe, expect, it } from "vitest";
import { filterComparisonRows, filterParagraphs, pairParagraphs, type ComparisonRow } from "./rows";

const rowsOf = (source: string, target: string, arriving = false): readonly ComparisonRow[] => {
  const comparison = pairParagraphs(source, target, arriving);
  if (!comparison.paired) throw new Error("not paired");
  return comparison.rows;
};

describe("pairing two texts by paragraph", () => {
  it("pairs trimmed non-empty lines by position when both sides have as many", () => {
    expect(pairParagraphs("一\n\n  二 \n三", "One\r\n\u3000\u00a0\ufeff\nTwo\n\u0085\nThree")).toEqual({
      paired: true,
      rows: [
        { src: "一", tgt: "One" },
        { src: "二", tgt: "Two" },
        { src: "三", tgt: "Three" },
      ],
    });
  });

  it.each([
    ["fewer target paragraphs", "a\nb\nc", "A\nB"],
    ["more target paragraphs", "a\nb", "A\nA2\nB"],
    ["only a source", "a", ""],
  ])("leaves a finished translation with %s unpaired, each side whole", (_, source, target) => {
    expect(pairParagraphs(source, target)).toEqual({
      paired: false,
      sources: source.split("\n").filter(Boolean),
      targets: target.split("\n").filter(Boolean),
    });
  });

  it("pairs an arriving translation provisionally until it outgrows the source", () => {
    expect(rowsOf("a\nb\nc", "A\nB", true)).toEqual([
      { src: "a", tgt: "A" },
      { src: "b", tgt: "B" },
      { src: "c", tgt: "" },
    ]);
    expect(pairParagraphs("a\nb", "A\nA2\nB", true).paired).toBe(false);
  });

  it("gives no rows for two blank texts", () => {
    expect(rowsOf("\n \n\t", "\u0085\n")).toEqual([]);
  });
});

describe("filtering", () => {
  const rows = rowsOf("Straße\napple\nIstanbul\nnothing", "STRASSE\nABC pie\nİZMİR\nrien");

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

  it("narrows unpaired paragraphs the same way", () => {
    expect(filterParagraphs(["Straße", "apple", "ABC pie"], "abc")).toEqual(["ABC pie"]);
    expect(filterParagraphs(["x"], "")).toEqual(["x"]);
  });
});
