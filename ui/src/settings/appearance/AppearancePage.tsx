// The "appearance" section: theme mode, light theme and dark theme. The shell
// puts the theme in effect on the window; each tile here wears its own theme
// (data-theme on the tile), whatever the window's.

import { Check, Moon, Sun, type LucideIcon } from "lucide-react";
import { useSettingsStore } from "../../state";
import { settingsSelectors } from "../../state/settings/selectors";
import { DARK_THEMES, LIGHT_THEMES, THEME_MODES } from "./themes";

function ThemeTile({ theme, selected, onChoose }: { theme: string; selected: boolean; onChoose(): void }) {
  return (
    <button
      type="button"
      data-theme={theme}
      aria-pressed={selected}
      title={theme}
      className={`flex flex-col gap-2 rounded-box bg-base-100 p-3 text-left text-base-content transition ${
        selected
          ? "border-2 border-primary ring-2 ring-primary ring-offset-2 ring-offset-base-100"
          : "border border-base-300"
      }`}
      onClick={onChoose}
    >
      <span className="flex items-center justify-between gap-2">
        <span className="truncate text-xs font-bold uppercase">{theme}</span>
        {selected && <Check aria-label="已选" className="size-4 shrink-0 text-primary" />}
      </span>
      <span className="flex gap-1" aria-hidden="true">
        <span className="h-4 w-4 rounded bg-primary" />
        <span className="h-4 w-4 rounded bg-secondary" />
        <span className="h-4 w-4 rounded bg-accent" />
        <span className="h-4 w-4 rounded bg-neutral" />
      </span>
    </button>
  );
}

function ThemePanel(props: {
  caption: string;
  icon: LucideIcon;
  captionClass: string;
  themes: readonly string[];
  selected: string;
  onChoose(theme: string): void;
}) {
  const Icon = props.icon;
  return (
    <div
      data-panel={props.caption}
      className="flex min-w-0 flex-1 flex-col gap-3 rounded-box border border-base-300 p-4"
    >
      <div className="flex items-center justify-between gap-2">
        <h4 className="flex items-center gap-2 font-bold">
          <Icon aria-hidden="true" className={`size-4 ${props.captionClass}`} />
          {props.caption}
        </h4>
        <span className="badge badge-outline">{props.selected}</span>
      </div>
      <div className="grid max-h-96 grid-cols-2 gap-3 overflow-y-auto p-1 xl:grid-cols-3">
        {props.themes.map((theme) => (
          <ThemeTile
            key={theme}
            theme={theme}
            selected={theme === props.selected}
            onChoose={() => props.onChoose(theme)}
          />
        ))}
      </div>
    </div>
  );
}

export function AppearancePage() {
  const themeMode = useSettingsStore(settingsSelectors.themeMode);
  const lightTheme = useSettingsStore(settingsSelectors.lightTheme);
  const darkTheme = useSettingsStore(settingsSelectors.darkTheme);
  const setThemeMode = useSettingsStore((s) => s.setThemeMode);
  const setLightTheme = useSettingsStore((s) => s.setLightTheme);
  const setDarkTheme = useSettingsStore((s) => s.setDarkTheme);

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-col gap-3">
        <h3 className="text-lg font-bold">主题类型</h3>
        <div className="grid grid-cols-3 gap-3">
          {THEME_MODES.map(({ value, label, icon: Icon }) => (
            <button
              key={value}
              type="button"
              aria-pressed={value === themeMode}
              className={`btn h-auto flex-col gap-2 py-4 ${
                value === themeMode
                  ? "border-2 border-primary bg-primary/10 text-primary"
                  : "btn-outline border-base-300"
              }`}
              onClick={() => setThemeMode(value)}
            >
              <Icon aria-hidden="true" className="size-6" />
              {label}
            </button>
          ))}
        </div>
      </div>
      <div className="flex flex-col gap-4 lg:flex-row">
        <ThemePanel
          caption="亮色主题"
          icon={Sun}
          captionClass="text-orange-500"
          themes={LIGHT_THEMES}
          selected={lightTheme}
          onChoose={setLightTheme}
        />
        <ThemePanel
          caption="暗色主题"
          icon={Moon}
          captionClass="text-blue-500"
          themes={DARK_THEMES}
          selected={darkTheme}
          onChoose={setDarkTheme}
        />
      </div>
    </div>
  );
}
