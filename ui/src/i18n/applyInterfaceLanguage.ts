// Puts the interface-language setting into force: the page's texts and the
// host's own words, in the same language.

import { showInLanguage } from "./index";
import { resolvePageLanguage, type InterfaceLanguage, type PageLanguage } from "./interfaceLanguage";

export interface LanguageHost {
  sessionLanguage(): Promise<PageLanguage>;
  setInterfaceLanguage(language: PageLanguage): Promise<void>;
}

/**
 * A function that shows the page in the language `setting` asks for and
 * tells the host, resolving with that language. The session's language is
 * asked of the host once (it does not change while the program runs); a
 * host that cannot say leaves the default. The host is told only of a
 * change; one that cannot be told is logged and told again next time, and
 * the page's own texts change all the same.
 */
export function interfaceLanguageApplier(host: LanguageHost): (setting: InterfaceLanguage) => Promise<PageLanguage> {
  let session: Promise<PageLanguage | null> | null = null;
  // What the host was last told: it keeps the language for the whole run, so it is told only of a change.
  let told: PageLanguage | null = null;
  const apply = async (setting: InterfaceLanguage): Promise<PageLanguage> => {
    if (setting === "system") {
      session ??= host.sessionLanguage().catch((error: unknown) => {
        console.warn("[i18n] the session's language is unknown", error);
        return null;
      });
    }
    const language = resolvePageLanguage(setting, setting === "system" ? await session : null);
    await showInLanguage(language);
    if (told !== language) {
      told = language;
      await host.setInterfaceLanguage(language).catch((error: unknown) => {
        told = null;
        console.warn("[i18n] the host keeps its language", error);
      });
    }
    return language;
  };
  // One after the other, so quick switches end in the last one chosen.
  let queue: Promise<unknown> = Promise.resolve();
  return (setting) => {
    const applied = queue.then(() => apply(setting));
    queue = applied.catch(() => undefined);
    return applied;
  };
}
