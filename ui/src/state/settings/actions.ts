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
  /** Adds nothing while `keepHistory` is off. */
  addHistory(src: string, tgt: string): void;
  removeHistory(id: string): void;
  /** Off also empties the history, in the same write (the caller asks the user first). */
  setKeepHistory(keep: boolean): void;
  setCheckForUpdates(check: boolean): void;
  setOnBlockError(policy: SettingsData["onBlockError"]): void;
  clearHistory(): void;
  setGlobalShortcut(accelerator: string): void;
  setShortcutNoticeSeen(key: string): void;
  setCloseAction(action: SettingsData["closeAction"]): void;
  setTrayMissingNoticeSeen(seen: boolean): void;
  setInterfaceLanguage(language: SettingsData["interfaceLanguage"]): void;
  /** Takes the key from the host's secret store; called once at start, writes nothing to local storage. */
  loadApiKey(waitMs?: number): Promise<void>;
}

type SetSettings = (change: Partial<SettingsData> | ((state: SettingsData) => Partial<SettingsData>)) => void;

/** A stored history entry the views can show: a record with its four fields of the right kinds. */
export function isHistoryRecord(entry: unknown): entry is HistoryRecord {
  if (typeof entry !== "object" || entry === null) return false;
  const { id, src, tgt, time } = entry as Record<string, unknown>;
  return typeof id === "string" && typeof src === "string" && typeof tgt === "string" && typeof time === "number";
}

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
      set((state) => (state.keepHistory ? { history: withHistoryRecord(state.history, record) } : {}));
    },
    removeHistory: (id) => set((state) => ({ history: state.history.filter((record) => record.id !== id) })),
    setKeepHistory: (keepHistory) => set(keepHistory ? { keepHistory } : { keepHistory, history: [] }),
    setCheckForUpdates: (checkForUpdates) => set({ checkForUpdates }),
    clearHistory: () => set({ history: initialSettings.history }),
    setOnBlockError: (onBlockError) => set({ onBlockError }),
    setGlobalShortcut: (globalShortcut) => set({ globalShortcut }),
    setShortcutNoticeSeen: (shortcutNoticeSeen) => set({ shortcutNoticeSeen }),
    setCloseAction: (closeAction) => set({ closeAction }),
    setTrayMissingNoticeSeen: (trayMissingNoticeSeen) => set({ trayMissingNoticeSeen }),
    setInterfaceLanguage: (interfaceLanguage) => set({ interfaceLanguage }),
    loadApiKey: (waitMs) => secret.load((apiKey) => quietly(() => set({ apiKey })), waitMs),
  };
}
