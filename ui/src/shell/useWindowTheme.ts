// Applies the settings' theme to the window at start and at every change of
// the three theme settings; in "system" mode it also follows the operating
// system's preference live, and in the other modes it does not listen at all.

import { useLayoutEffect } from "react";
import { useSettingsStore } from "../state";
import { settingsSelectors } from "../state/settings/selectors";
import { systemPrefersDark, watchSystemColorScheme } from "./colorScheme";
import { applyTheme, chooseTheme } from "./theme";

export function useWindowTheme(): void {
  const themeMode = useSettingsStore(settingsSelectors.themeMode);
  const lightTheme = useSettingsStore(settingsSelectors.lightTheme);
  const darkTheme = useSettingsStore(settingsSelectors.darkTheme);

  // A layout effect, so the first frame already wears the chosen theme.
  useLayoutEffect(() => {
    const choice = { themeMode, lightTheme, darkTheme };
    applyTheme(chooseTheme(choice, systemPrefersDark()));
    if (themeMode !== "system") return undefined;
    return watchSystemColorScheme((prefersDark) => applyTheme(chooseTheme(choice, prefersDark)));
  }, [themeMode, lightTheme, darkTheme]);
}
