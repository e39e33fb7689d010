// The interface's words. Every text the page shows comes from the two
// catalogues here, through i18next: components call `useTranslation()` and
// write `t("view.key")`; stores and plain modules that build a sentence call
// `t` from this module at the moment they build it.
//
// Adding a text: put the key under its view in catalogues/zh-CN.ts (the
// Chinese wording is the product's own and stays byte for byte) and the same
// key in catalogues/en.ts; counts use i18next's plural suffixes ("_one",
// "_other"; Chinese needs only "_other"), values use {{name}}. The tests in
// this folder fail on a key or placeholder that one catalogue lacks and on a
// component that still renders a literal text.

import i18next from "i18next";
import { initReactI18next, useTranslation } from "react-i18next";
import { en } from "./catalogues/en";
import { zhCN } from "./catalogues/zh-CN";
import { DEFAULT_PAGE_LANGUAGE, type PageLanguage } from "./interfaceLanguage";

export const i18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  resources: { "zh-CN": { translation: zhCN }, en: { translation: en } },
  lng: DEFAULT_PAGE_LANGUAGE,
  // A key one catalogue lacks is a fault the tests catch; never show another language's text instead.
  fallbackLng: false,
  // React escapes what it renders; escaping here would show "&lt;" in the page.
  interpolation: { escapeValue: false },
  // The catalogues are in the bundle: ready before the first screen renders.
  initAsync: false,
  returnNull: false,
});

/** The text of `key` in the interface language now in force. */
export const t: typeof i18n.t = ((...args: Parameters<typeof i18n.t>) => i18n.t(...args)) as typeof i18n.t;

/** The interface language now in force. */
export function pageLanguage(): PageLanguage {
  return i18n.language === "en" ? "en" : "zh-CN";
}

/** Shows every text in `language` at once; the components redraw themselves. */
export async function showInLanguage(language: PageLanguage): Promise<void> {
  if (i18n.language !== language) await i18n.changeLanguage(language);
  document.documentElement.lang = language;
}

export { useTranslation };
