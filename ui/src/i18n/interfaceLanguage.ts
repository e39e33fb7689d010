// The interface-language setting and the language the page shows for it.

/** The setting: one of the two languages, or the session's. */
export type InterfaceLanguage = "zh-CN" | "en" | "system";
/** What the page shows, and what the host is told. */
export type PageLanguage = "zh-CN" | "en";

export const DEFAULT_PAGE_LANGUAGE: PageLanguage = "zh-CN";
export const INTERFACE_LANGUAGES: readonly InterfaceLanguage[] = ["zh-CN", "en", "system"];

/** A stored value the setting knows; anything else (an older or damaged store) is the default. */
export function readInterfaceLanguage(value: unknown): InterfaceLanguage {
  return INTERFACE_LANGUAGES.includes(value as InterfaceLanguage) ? (value as InterfaceLanguage) : "zh-CN";
}

/**
 * The language shown for `setting`; `session` is the host's answer for the
 * session's locale ("zh-CN" or "en"), or null while it is unknown or when the
 * host could not say — then the default, so the page never waits on it.
 */
export function resolvePageLanguage(setting: InterfaceLanguage, session: PageLanguage | null): PageLanguage {
  if (setting !== "system") return setting;
  return session ?? DEFAULT_PAGE_LANGUAGE;
}
