// The settings store's operations. Each one changes the store at once; the
// persist middleware then writes it (the API key goes to the secret store).

import { HISTORY_LIMIT, initialSettings, type HistoryRecord, type SettingsData, type ThemeMode } from "./initialState";
import type { SecretKeyLink } from "./secretKey";

export interface SettingsActions {
  setEndpoint(endpoint: string): void;
  setApiKey(apiKey: string): void;
  setThemeMode(mode: ThemeMode): void;
  setLightTheme(theme: string): void;
  setDarkTheme(theme: string): void;
  setCustomPrompt(prompt: string): void;
  /** Both together: a caller changing one passes the other's current value. */
  setParams(temperature: number, top_p: number): void;
  addHistory(src: string, tgt: string): void;
  setOnBlockError(policy: SettingsData["onBlockError"]): void;
  clearHistory(): void;
  setGlobalShortcut(accelerator: string): void;
  setShortcutNoticeSeen(key: string): void;
  setCloseAction(action: SettingsData["closeAction"]): void;
  setTrayMissingNoticeSeen(seen: boolean): void;
  /** Takes the key from the host's secret store; called once at start, writes nothing to local storage. */
  loadApiKey(waitMs?: number): Promise<void>;
}

type SetSettings = (change: Partial<SettingsData> | ((state: SettingsData) => Partial<SettingsData>)) => void;

/** The history with `record` in front, cut to the newest HISTORY_LIMIT records. */
export function withHistoryRecord(history: readonly HistoryRecord[], record: HistoryRecord): HistoryRecord[] {
  return [record, ...history].slice(0, HISTORY_LIMIT);
}

export function settingsActions(
  set: SetSettings,
  secret: SecretKeyLink,
  quietly: (change: () => void) => void,
): SettingsActions {
  return {
    setEndpoint: (ollamaEndpoint) => set({ ollamaEndpoint }),
    setApiKey: (apiKey) => {
      set({ apiKey });
      secret.save(apiKey);
    },
    setThemeMode: (themeMode) => set({ themeMode }),
    setLightTheme: (lightTheme) => set({ lightTheme }),
    setDarkTheme: (darkTheme) => set({ darkTheme }),
    setCustomPrompt: (customPrompt) => set({ customPrompt }),
    setParams: (temperature, top_p) => set({ temperature, top_p }),
    addHistory: (src, tgt) => {
      // `id` and `time` are two readings of the clock, as the stored form has them.
      const record: HistoryRecord = { id: String(Date.now()), src, tgt, time: Date.now() };
      set((state) => ({ history: withHistoryRecord(state.history, record) }));
    },
    clearHistory: () => set({ history: initialSettings.history }),
    setOnBlockError: (onBlockError) => set({ onBlockError }),
    setGlobalShortcut: (globalShortcut) => set({ globalShortcut }),
    setShortcutNoticeSeen: (shortcutNoticeSeen) => set({ shortcutNoticeSeen }),
    setCloseAction: (closeAction) => set({ closeAction }),
    setTrayMissingNoticeSeen: (trayMissingNoticeSeen) => set({ trayMissingNoticeSeen }),
    loadApiKey: (waitMs) => secret.load((apiKey) => quietly(() => set({ apiKey })), waitMs),
  };
}
