// The words only assistive technology hears (names, descriptions and
// announcements that have no visible text of their own) live in the
// catalogues' "a11y" group. Components call t("a11y.…") directly; this view
// of the group reads the language in force on every access, so a caller that
// still goes through it speaks the chosen language as well.

import { t } from "../i18n";

const KEYS = [
  "translate",
  "stop",
  "translateShortcut",
  "sourceText",
  "targetText",
  "textRunStarted",
  "textRunEnded",
  "documentRunStarted",
  "documentRunEnded",
  "tabs",
  "documentBlocks",
  "comparisonRows",
  "settingsSections",
] as const;

export const ACCESSIBLE_TEXTS = Object.freeze(
  Object.defineProperties(
    {},
    Object.fromEntries(KEYS.map((key) => [key, { enumerable: true, get: () => t(`a11y.${key}`) }])),
  ),
) as Readonly<Record<(typeof KEYS)[number], string>>;
