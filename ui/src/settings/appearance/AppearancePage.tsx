// The "appearance" section: theme mode, light theme and dark theme. The shell
// puts the theme in effect on the window; each tile here wears its own theme
// (data-theme on the tile), whatever the window's.

import { Check, Moon, Sun, type LucideIcon } from "lucide-react";
import { useSettingsStore } from "../../state";
import { settingsSelectors } from "../../state/settings/selectors";
import { DARK_THEMES, LIGHT_THEMES, THEME_MODES } from "./themes";
import { useTranslation } from "../../i18n";
import { INTERFACE_LANGUAGES, readInterfaceLanguage } from "../../i18n/interfaceLanguage";

function ThemeTile({ theme, selected, onChoose }: { theme: string; selected: boolean; onChoose(): void }) {
  const { t } = useTranslation();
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
        {selected && <Check aria-label={t("settings.appearance.selected")} className="size-4 shrink-0 text-primary" />}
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

/** Applies at once: the shell puts the new language in force on the page and in the host. */
function InterfaceLanguageChoice() {
  const language = useSettingsStore(settingsSelectors.interfaceLanguage);
  const setLanguage = useSettingsStore((s) => s.setInterfaceLanguage);
  const { t } = useTranslation();
  return (
    <label className="flex flex-col gap-3">
      <h3 className="text-lg font-bold">{t("settings.appearance.interfaceLanguage")}</h3>
      <select
        data-setting="interface-language"
        className="select select-bordered w-full max-w-xs"
        value={language}
        onChange={(event) => setLanguage(readInterfaceLanguage(event.target.value))}
      >
        {INTERFACE_LANGUAGES.map((choice) => (
          <option key={choice} value={choice}>
            {t(`settings.appearance.languages.${choice}`)}
          </option>
        ))}
      </select>
    </label>
  );
}

export function AppearancePage() {
  const themeMode = useSettingsStore(settingsSelectors.themeMode);
  const lightTheme = useSettingsStore(settingsSelectors.lightTheme);
  const darkTheme = useSettingsStore(settingsSelectors.darkTheme);
  const setThemeMode = useSettingsStore((s) => s.setThemeMode);
  const setLightTheme = useSettingsStore((s) => s.setLightTheme);
  const setDarkTheme = useSettingsStore((s) => s.setDarkTheme);
  const { t } = useTranslation();

  return (
    <div className="flex flex-col gap-6">
      <InterfaceLanguageChoice />
      <div className="flex flex-col gap-3">
        <h3 className="text-lg font-bold">{t("settings.appearance.themeMode")}</h3>
        <div className="grid grid-cols-3 gap-3">
          {THEME_MODES.map(({ value, labelKey, icon: Icon }) => (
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
              {t(labelKey)}
            </button>
          ))}
        </div>
      </div>
      <div className="flex flex-col gap-4 lg:flex-row">
        <ThemePanel
          caption={t("settings.appearance.lightThemes")}
          icon={Sun}
          captionClass="text-orange-500"
          themes={LIGHT_THEMES}
          selected={lightTheme}
          onChoose={setLightTheme}
        />
        <ThemePanel
          caption={t("settings.appearance.darkThemes")}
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
