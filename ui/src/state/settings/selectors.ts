// Plain reads of the settings store, for components and other stores.

import { readInterfaceLanguage } from "../../i18n/interfaceLanguage";
import { apiKeyForHost } from "./secretKey";
import type { SettingsState } from "./store";

export const settingsSelectors = {
  endpoint: (s: SettingsState) => s.ollamaEndpoint,
  apiKey: (s: SettingsState) => s.apiKey,
  /** The key as every host request carries it: null when empty. */
  apiKeyForHost: (s: SettingsState) => apiKeyForHost(s.apiKey),
  themeMode: (s: SettingsState) => s.themeMode,
  lightTheme: (s: SettingsState) => s.lightTheme,
  darkTheme: (s: SettingsState) => s.darkTheme,
  customPrompt: (s: SettingsState) => s.customPrompt,
  temperature: (s: SettingsState) => s.temperature,
  topP: (s: SettingsState) => s.top_p,
  history: (s: SettingsState) => s.history,
  onBlockError: (s: SettingsState) => s.onBlockError,
  globalShortcut: (s: SettingsState) => s.globalShortcut,
  shortcutNoticeSeen: (s: SettingsState) => s.shortcutNoticeSeen,
  closeAction: (s: SettingsState) => s.closeAction,
  trayMissingNoticeSeen: (s: SettingsState) => s.trayMissingNoticeSeen,
  keepHistory: (s: SettingsState) => s.keepHistory,
  checkForUpdates: (s: SettingsState) => s.checkForUpdates,
  /** A value the setting does not know (a damaged store) reads as the default. */
  interfaceLanguage: (s: SettingsState) => readInterfaceLanguage(s.interfaceLanguage),
};
