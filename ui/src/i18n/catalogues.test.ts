// The two catalogues must offer the same texts: a key one of them lacks would
// show the bare key, and a placeholder one of them lacks would lose a value.

import { describe, expect, it } from "vitest";
import type { Catalogue } from "./catalogues/catalogue";
import { en } from "./catalogues/en";
import { zhCN } from "./catalogues/zh-CN";
import { i18n, showInLanguage, t } from "./index";

const PLURAL = /_(zero|one|two|few|many|other)$/u;

/** Every text by its full key. */
function flatten(catalogue: Catalogue, prefix = ""): Map<string, string> {
  const texts = new Map<string, string>();
  for (const [key, value] of Object.entries(catalogue)) {
    const full = prefix === "" ? key : `${prefix}.${key}`;
    if (typeof value === "string") texts.set(full, value);
    else for (const [inner, text] of flatten(value, full)) texts.set(inner, text);
  }
  return texts;
}

/** The keys as callers write them (plural forms folded into one), each with the placeholders of all its forms. */
function placeholdersByKey(catalogue: Catalogue): Map<string, Set<string>> {
  const byKey = new Map<string, Set<string>>();
  for (const [key, text] of flatten(catalogue)) {
    const base = key.replace(PLURAL, "");
    const names = byKey.get(base) ?? new Set<string>();
    for (const match of text.matchAll(/\{\{\s*([\w.]+)\s*\}\}/gu)) names.add(match[1] ?? "");
    byKey.set(base, names);
  }
  return byKey;
}

describe("the catalogues", () => {
  const zh = placeholdersByKey(zhCN);
  const english = placeholdersByKey(en);

  it("hold the same keys", () => {
    expect([...english.keys()].filter((key) => !zh.has(key))).toEqual([]);
    expect([...zh.keys()].filter((key) => !english.has(key))).toEqual([]);
  });

  it("use the same placeholders for each key", () => {
    const mismatched = [...zh].filter(([key, names]) => {
      const other = english.get(key);
      return other !== undefined && [...names].sort().join() !== [...other].sort().join();
    });
    expect(mismatched.map(([key]) => key)).toEqual([]);
  });

  it("give every plural key the forms its language needs", () => {
    for (const [language, catalogue] of [
      ["zh-CN", zhCN],
      ["en", en],
    ] as const) {
      const texts = flatten(catalogue);
      const plurals = new Set(
        [...texts.keys()].filter((key) => PLURAL.test(key)).map((key) => key.replace(PLURAL, "")),
      );
      const forms = new Intl.PluralRules(language).resolvedOptions().pluralCategories;
      for (const key of plurals)
        for (const form of forms) expect(texts.has(`${key}_${form}`), `${language}: ${key}_${form}`).toBe(true);
    }
  });

  it("count in English and keep the Chinese wording", async () => {
    await showInLanguage("en");
    expect(t("text.input.characters", { count: 1 })).toBe("1 character");
    expect(t("text.input.characters", { count: 3 })).toBe("3 characters");
    await showInLanguage("zh-CN");
    expect(i18n.language).toBe("zh-CN");
    expect(t("text.input.characters", { count: 1 })).toBe("1 字符");
    expect(t("text.input.characters", { count: 3 })).toBe("3 字符");
  });
});
