// Keeps the page and the host in the interface language of the settings, at
// start and at every change, without a reload.

import { useEffect } from "react";
import { desktop } from "../host/desktop";
import { interfaceLanguageApplier } from "../i18n/applyInterfaceLanguage";
import { useSettingsStore } from "../state";
import { settingsSelectors } from "../state/settings/selectors";

/** One for the page: the session's language is asked of the host once. */
export const applyInterfaceLanguage = interfaceLanguageApplier(desktop);

export function useInterfaceLanguage(): void {
  const setting = useSettingsStore(settingsSelectors.interfaceLanguage);
  useEffect(() => {
    void applyInterfaceLanguage(setting);
  }, [setting]);
}
