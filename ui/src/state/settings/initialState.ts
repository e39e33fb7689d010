// The settings store's fields, in the order they are written, and their defaults.

import type { InterfaceLanguage } from "../../i18n/interfaceLanguage";

export type ThemeMode = "system" | "light" | "dark";
export type CloseAction = "ask" | "tray" | "exit";

/** One finished text translation. */
export interface HistoryRecord {
  /** Decimal digits of the clock (ms since 1970-01-01 UTC) at insertion. */
  readonly id: string;
  readonly src: string;
  readonly tgt: string;
  /** The clock at insertion, read separately from `id`. */
  readonly time: number;
}

export interface SettingsData {
  ollamaEndpoint: string;
  /** Kept in the host's secret store, never in local storage. Empty means no key. */
  apiKey: string;
  themeMode: ThemeMode;
  lightTheme: string;
  darkTheme: string;
  /** Reserved: stored and loaded, read by nothing. */
  customPrompt: string;
  temperature: number;
  top_p: number;
  /** Newest first, at most HISTORY_LIMIT records. */
  history: readonly HistoryRecord[];
  /** What a document run does at a failed block: stop there, or mark it and go on. */
  onBlockError: "stop" | "continue";
  /** The system-wide shortcut that shows and hides the window, as "Alt+S" is written. */
  globalShortcut: string;
  /** The shortcut notice the user has read (shortcutNotice.ts's key); "" for none. */
  shortcutNoticeSeen: string;
  /** What the title bar's close button does: ask, or the choice the user asked to remember. */
  closeAction: CloseAction;
  /** The user has read that, without a tray, "最小化到托盘" minimises. */
  trayMissingNoticeSeen: boolean;
  /** Finished text translations are kept in `history`; off, none is added and none is kept. */
  keepHistory: boolean;
  /** The About page asks the release server for a newer version each time it opens. */
  checkForUpdates: boolean;
  /** "zh-CN" (the default), "en", or "system": the session's language. */
  interfaceLanguage: InterfaceLanguage;
}

export const DEFAULT_ENDPOINT = "http://localhost:11434";
export const DEFAULT_API_KEY = "kestro";
export const HISTORY_LIMIT = 20;
export const DEFAULT_SHORTCUT = "Alt+S";

export const initialSettings: SettingsData = {
  ollamaEndpoint: DEFAULT_ENDPOINT,
  apiKey: DEFAULT_API_KEY,
  themeMode: "system",
  lightTheme: "emerald",
  darkTheme: "dim",
  customPrompt: "",
  temperature: 0.7,
  top_p: 0.9,
  history: [],
  onBlockError: "stop",
  globalShortcut: DEFAULT_SHORTCUT,
  shortcutNoticeSeen: "",
  closeAction: "ask",
  trayMissingNoticeSeen: false,
  keepHistory: true,
  checkForUpdates: true,
  interfaceLanguage: "zh-CN",
};
