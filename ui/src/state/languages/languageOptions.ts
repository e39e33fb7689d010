// The lines of the source and target language drop-downs, shared by the text
// and the document workspace.

import { AUTO_DETECT, LANGUAGE_CATALOGUE, SEPARATOR_CODE, type LanguageEntry } from "./catalogue";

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

const SOURCE_OPTIONS: readonly LanguageOption[] = LANGUAGE_CATALOGUE.map(toOption);
const TARGET_OPTIONS: readonly LanguageOption[] = SOURCE_OPTIONS.filter((option) => option.value !== AUTO_DETECT);

/** Every catalogue entry for the source; every entry but "auto" for the target. */
export function languageOptions(role: LanguageRole): readonly LanguageOption[] {
  return role === "source" ? SOURCE_OPTIONS : TARGET_OPTIONS;
}
