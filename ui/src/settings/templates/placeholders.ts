// The template editor's text work: placeholder insertion and the preview.

import { t } from "../../i18n";

export const PLACEHOLDERS = [
  "{{text}}",
  "{{sourceLang}}",
  "{{targetLang}}",
  "{{sourceCode}}",
  "{{targetCode}}",
] as const;

export interface Insertion {
  text: string;
  /** Where the cursor goes: right after the inserted placeholder. */
  cursor: number;
}

/** `text` with `insert` in place of the selection start..end (the cursor when they are equal). */
export function insertAtSelection(text: string, start: number, end: number, insert: string): Insertion {
  const from = Math.max(0, Math.min(start, end, text.length));
  const to = Math.min(Math.max(start, end), text.length);
  return { text: text.slice(0, from) + insert + text.slice(to), cursor: from + insert.length };
}

/** The example values of the preview, replaced in this order. */
const previewValues = (): ReadonlyArray<readonly [string, string]> => [
  ["{{text}}", t("settings.templates.previewText")],
  ["{{targetLang}}", t("settings.templates.previewTarget")],
  ["{{sourceLang}}", t("settings.templates.previewSource")],
  ["{{sourceCode}}", "en"],
  ["{{targetCode}}", "zh"],
];

export function previewTemplate(template: string): string {
  return previewValues().reduce((text, [placeholder, value]) => text.split(placeholder).join(value), template);
}
