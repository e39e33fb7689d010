// Which daisyUI theme the window wears, and putting it on the whole window.

import type { ThemeMode } from "../state/settings/initialState";

export interface ThemeChoice {
  readonly themeMode: ThemeMode | string;
  readonly lightTheme: string;
  readonly darkTheme: string;
}

/** "system" follows the preference, "dark" is always the dark theme, anything else the light one. */
export function chooseTheme(choice: ThemeChoice, systemPrefersDark: boolean): string {
  switch (choice.themeMode) {
    case "system":
      return systemPrefersDark ? choice.darkTheme : choice.lightTheme;
    case "dark":
      return choice.darkTheme;
    default:
      return choice.lightTheme;
  }
}

export function applyTheme(theme: string): void {
  document.documentElement.setAttribute("data-theme", theme);
}
