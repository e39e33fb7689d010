// The fixed table of languages a user can translate from and to, and the two
// look-ups the prompts and the workspaces make in it. Constant data: nothing
// edits or stores it.

import { EXTENDED_LANGUAGES } from "./extendedLanguages";
import { PRIMARY_LANGUAGES } from "./primaryLanguages";
import type { LanguageEntry } from "./types";

export type { LanguageEntry } from "./types";

export const AUTO_DETECT = "auto";
export const SEPARATOR_CODE = "separator";

/** Never a selectable language: the line between the primary and extended lists. */
export const SEPARATOR_ENTRY: LanguageEntry = {
  code: SEPARATOR_CODE,
  name: "──────────",
  nativeName: "",
  englishName: "",
};

const primaryCodes = new Set(PRIMARY_LANGUAGES.map((entry) => entry.code));

/** Primary list, separator, then the extended entries whose code is not already primary. */
export const LANGUAGE_CATALOGUE: readonly LanguageEntry[] = [
  ...PRIMARY_LANGUAGES,
  SEPARATOR_ENTRY,
  ...EXTENDED_LANGUAGES.filter((entry) => !primaryCodes.has(entry.code)),
];

function findEntry(code: string): LanguageEntry | undefined {
  return LANGUAGE_CATALOGUE.find((entry) => entry.code === code);
}

/**
 * The English name written into prompts: "Any Language" for "auto" (the
 * catalogue's own "Auto Detect" is never used here), the catalogue's English
 * name otherwise, and the code itself when the catalogue does not know it.
 */
export function getEnglishName(code: string): string {
  if (code === AUTO_DETECT) return "Any Language";
  return findEntry(code)?.englishName ?? code;
}

/** Whether text in this language runs right to left; no for unknown codes. */
export function isRTLLanguage(code: string): boolean {
  return findEntry(code)?.isRTL === true;
}
