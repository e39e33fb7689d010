// The theme modes and the daisyUI theme names offered on the appearance page.
// The names are stored in app-config, so they stay exactly as written.

import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import type { ThemeMode } from "../../state/settings/initialState";

export const THEME_MODES: ReadonlyArray<{ value: ThemeMode; label: string; icon: LucideIcon }> = [
  { value: "system", label: "跟随系统", icon: Monitor },
  { value: "light", label: "始终亮色", icon: Sun },
  { value: "dark", label: "始终暗色", icon: Moon },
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
