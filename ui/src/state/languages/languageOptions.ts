// The lines of the source and target language drop-downs, shared by the text
// and the document workspace.

import { AUTO_DETECT, LANGUAGE_CATALOGUE, SEPARATOR_CODE, type LanguageEntry } from "./catalogue";
import type { PageLanguage } from "../../i18n/interfaceLanguage";

export interface LanguageOption {
  /** The code chosen with this line. */
  readonly value: string;
  readonly label: string;
  /** Only the separator line is disabled. */
  readonly disabled: boolean;
}

export type LanguageRole = "source" | "target";

function toOption(entry: LanguageEntry): LanguageOption {
  if (entry.code === SEPARATOR_CODE) {
    return { value: entry.code, label: entry.name, disabled: true };
  }
  // "日语 (日本語)"; an entry without a native name keeps the blank ("自动检测 ").
  const native = entry.nativeName ? `(${entry.nativeName})` : "";
  return { value: entry.code, label: `${entry.name} ${native}`, disabled: false };
}

// The catalogue's Chinese names belong to the Chinese interface; the English
// one shows the English names alone, so no Chinese is left in it.
function toEnglishOption(entry: LanguageEntry): LanguageOption {
  if (entry.code === SEPARATOR_CODE) return toOption(entry);
  return { value: entry.code, label: entry.englishName, disabled: false };
}

const withoutAuto = (options: readonly LanguageOption[]) => options.filter((option) => option.value !== AUTO_DETECT);
const OPTIONS = {
  "zh-CN": { source: LANGUAGE_CATALOGUE.map(toOption), target: withoutAuto(LANGUAGE_CATALOGUE.map(toOption)) },
  en: { source: LANGUAGE_CATALOGUE.map(toEnglishOption), target: withoutAuto(LANGUAGE_CATALOGUE.map(toEnglishOption)) },
} as const;

/** Every catalogue entry for the source; every entry but "auto" for the target; named for the interface language. */
export function languageOptions(role: LanguageRole, language: PageLanguage = "zh-CN"): readonly LanguageOption[] {
  return OPTIONS[language][role];
}
