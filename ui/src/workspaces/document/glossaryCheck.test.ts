// The glossary check on its own: where a term counts as found, and which
// terms a translation misses.

import { describe, expect, it } from "vitest";
import { containsTerm, missingTerms, termsMissedFirst } from "./glossaryCheck";

describe("containsTerm", () => {
  it.each<[string, string, string, boolean]>([
    ["any case", "The Api returns", "API", true],
    ["full-width Latin as half-width", "调用ＡＰＩ接口", "api", true],
    ["half-width term in full-width text, both ways", "the ＡＰＩ call", "API", true],
    ["case folding beyond lower case", "STRASSE", "Straße", true],
    ["final sigma as sigma", "ΟΔΟΣ", "οδος", true],
    ["a whole Latin word only", "APIs are rapid", "API", false],
    ["not inside a longer word", "RAPID", "api", false],
    ["a word beside punctuation", "(API), then", "api", true],
    ["a word beside digits is a longer word", "API2", "API", false],
    ["a phrase with its inner space", "use the Service Level Agreement now", "service level agreement", true],
    ["a Latin word among Chinese characters", "调用API接口", "API", true],
    ["Cyrillic whole words", "договоры сторон", "договор", false],
    ["Cyrillic found as a word", "Договор сторон", "договор", true],
    ["Greek whole words", "η σύμβαση ισχύει", "σύμβαση", true],
    ["Chinese inside a longer run", "本合同双方同意", "合同", true],
    ["Japanese kana inside a run", "データベースを使う", "データ", true],
    ["Thai inside a run", "สัญญาฉบับนี้", "สัญญา", true],
    ["a Korean noun with its particle", "계약서를 검토한다", "계약서", true],
    ["a Latin word before a Korean particle", "API를 호출한다", "api", true],
    ["a half-width katakana term in full-width text", "データ", "ﾃﾞｰﾀ", true],
    ["a term with an accent as composed or not", "Cafe\u0301 noir", "café", true],
    ["a blank term occurs nowhere", "anything", "  ", false],
    ["a later occurrence after a rejected one", "APIs and API", "api", true],
    ["a character outside the BMP before the word", "😀API", "api", true],
  ])("%s", (_, text, term, found) => {
    expect(containsTerm(text, term)).toBe(found);
  });
});

describe("missingTerms", () => {
  const terms = [
    { src: "Contract", tgt: "合同" },
    { src: "party", tgt: "当事方" },
    { src: "API", tgt: "API" },
    { src: "", tgt: "空" },
    { src: "clause", tgt: "" },
    { src: "Contract", tgt: "合同" },
  ];

  it.each<[string, string, string, string[]]>([
    ["every term kept", "The contract binds each party.", "本合同约束每一当事方。", []],
    ["a term dropped", "The contract binds each party.", "本协议约束每一当事方。", ["Contract"]],
    [
      "two dropped, in glossary order, each once",
      "Each party signs the CONTRACT.",
      "各方签署协议。",
      ["Contract", "party"],
    ],
    ["a term not in the source asks for nothing", "Nothing here.", "这里没有。", []],
    ["only whole words of the source count", "The parties agree.", "各方同意。", []],
    ["the translation is matched width-insensitively", "Call the API.", "调用ＡＰＩ。", []],
    ["empty texts of a term ask for nothing", "A clause.", "一个条款。", []],
  ])("%s", (_, source, translation, missing) => {
    expect(missingTerms(source, translation, terms).map((term) => term.src)).toEqual(missing);
  });

  it("keeps only the two texts of a term that carries more", () => {
    expect(missingTerms("a contract", "一份协议", [{ src: "contract", tgt: "合同", note: "legal" }])).toEqual([
      { src: "contract", tgt: "合同" },
    ]);
  });
});

describe("termsMissedFirst", () => {
  const a = { src: "a", tgt: "甲" };
  const b = { src: "b", tgt: "乙" };
  const c = { src: "c", tgt: "丙" };

  it.each([
    ["nothing missed keeps the glossary order", undefined, [a, b, c]],
    ["the missed terms lead, in glossary order", [c, a], [a, c, b]],
    ["a missed term the glossary no longer holds is not added", [{ src: "d", tgt: "丁" }, b], [b, a, c]],
    ["a term whose translation changed counts as another", [{ src: "a", tgt: "甲方" }], [a, b, c]],
  ])("%s", (_, missed, expected) => {
    expect(termsMissedFirst([a, b, c], missed)).toEqual(expected);
  });
});
