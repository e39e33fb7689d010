// "app-config": what the user configures once — the AI service's address and
// key, the colour themes, the sampling parameters — and the recent history.
// All fields but the API key are stored in local storage; the key lives in
// the host's secret store (secretKey.ts).

import { create } from "zustand";
import { persist } from "zustand/middleware";
import { dataMembers, persistedStore } from "../persisted";
import { isHistoryRecord, settingsActions, type SettingsActions } from "./actions";
import { initialSettings, type SettingsData } from "./initialState";
import { linkSecretKey } from "./secretKey";

export type SettingsState = SettingsData & SettingsActions;

const NOT_IN_LOCAL_STORAGE = ["apiKey"] as const;

export function createSettingsStore() {
  const secret = linkSecretKey();
  const persisted = persistedStore<SettingsState, Record<string, unknown>>({
    name: "app-config",
    partialize: (state) => dataMembers(state, NOT_IN_LOCAL_STORAGE),
    notLoaded: NOT_IN_LOCAL_STORAGE,
    // A damaged entry would break the history view: only whole records are taken.
    afterLoad: (state) => ({ ...state, history: state.history.filter(isHistoryRecord) }),
  });
  return create<SettingsState>()(
    persist((set) => ({ ...initialSettings, ...settingsActions(set, secret, persisted.quietly) }), persisted.options),
  );
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;

export const useSettingsStore = createSettingsStore();
