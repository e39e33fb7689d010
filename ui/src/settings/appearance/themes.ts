// The theme modes and the daisyUI theme names offered on the appearance page.
// The names are stored in app-config, so they stay exactly as written.

import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import type { ThemeMode } from "../../state/settings/initialState";

export const THEME_MODES: ReadonlyArray<{ value: ThemeMode; labelKey: string; icon: LucideIcon }> = [
  { value: "system", labelKey: "settings.appearance.modes.system", icon: Monitor },
  { value: "light", labelKey: "settings.appearance.modes.light", icon: Sun },
  { value: "dark", labelKey: "settings.appearance.modes.dark", icon: Moon },
];

export const LIGHT_THEMES = [
  "light",
  "cupcake",
  "bumblebee",
  "emerald",
  "corporate",
  "retro",
  "cyberpunk",
  "valentine",
  "garden",
  "pastel",
  "fantasy",
  "wireframe",
  "cmyk",
  "autumn",
  "acid",
  "lemonade",
  "winter",
  "nord",
  "silk",
  "caramellatte",
] as const;

export const DARK_THEMES = [
  "dark",
  "synthwave",
  "halloween",
  "forest",
  "aqua",
  "black",
  "luxury",
  "dracula",
  "business",
  "night",
  "coffee",
  "dim",
  "sunset",
  "abyss",
] as const;
