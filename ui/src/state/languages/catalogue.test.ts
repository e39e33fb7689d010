import { describe, expect, it } from "vitest";
import { getEnglishName, isRTLLanguage, LANGUAGE_CATALOGUE } from "./catalogue";

describe("the catalogue", () => {
  it("has 100 entries with distinct codes: 16 primary, the separator, 83 extended", () => {
    const codes = LANGUAGE_CATALOGUE.map((entry) => entry.code);
    expect(codes).toHaveLength(100);
    expect(new Set(codes).size).toBe(100);
    expect(codes.slice(0, 3)).toEqual(["auto", "zh-Hans", "en"]);
    expect(codes.slice(15, 18)).toEqual(["ug", "separator", "zh-Hant-HK"]);
    expect(codes.at(-1)).toBe("zu");
  });

  it("marks exactly the right-to-left languages", () => {
    expect(LANGUAGE_CATALOGUE.filter((entry) => entry.isRTL).map((entry) => entry.code)).toEqual([
      "ug",
      "ar",
      "ar-SA",
      "ar-EG",
      "fa",
      "he",
      "ps",
      "ur",
    ]);
  });
});

describe("getEnglishName", () => {
  it.each([
    ["auto", "Any Language"],
    ["zh-Hans", "Simplified Chinese"],
    ["en-US", "English (US)"],
    ["km", "Central Khmer"],
    ["zh-Hant-MO", "Traditional Chinese (Macau)"],
    ["zu", "Zulu"],
    ["zh-CN", "zh-CN"],
    ["EN", "EN"],
    ["", ""],
    ["separator", ""],
  ])("of %j is %j", (code, name) => {
    expect(getEnglishName(code)).toBe(name);
  });
});

describe("isRTLLanguage", () => {
  it.each([
    ["ug", true],
    ["he", true],
    ["ar-EG", true],
    ["en", false],
    ["auto", false],
    ["separator", false],
    ["HE", false],
    ["iw", false],
  ])("of %j is %s", (code, rtl) => {
    expect(isRTLLanguage(code)).toBe(rtl);
  });
});
