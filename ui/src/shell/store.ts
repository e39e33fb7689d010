// The shell's own state: the active tab, the maximise button's flag, the
// close dialog, and whether "最小化到托盘" found no tray in this run. Not
// persisted; every start begins on "chat".

import { create } from "zustand";

export type TabId = "chat" | "doc" | "settings";

export interface ShellData {
  activeTab: TabId;
  /** Reflects the last press of the maximise button only. */
  isMaximized: boolean;
  closeDialogOpen: boolean;
  /** "最小化到托盘" found no tray and minimised the window instead. */
  trayMissing: boolean;
}

export interface ShellActions {
  setActiveTab(tab: TabId): void;
  setMaximized(isMaximized: boolean): void;
  setCloseDialogOpen(open: boolean): void;
  setTrayMissing(missing: boolean): void;
}

export const initialShell: ShellData = {
  activeTab: "chat",
  isMaximized: false,
  closeDialogOpen: false,
  trayMissing: false,
};

export const useShellStore = create<ShellData & ShellActions>()((set) => ({
  ...initialShell,
  setActiveTab: (activeTab) => set({ activeTab }),
  setMaximized: (isMaximized) => set({ isMaximized }),
  setCloseDialogOpen: (closeDialogOpen) => set({ closeDialogOpen }),
  setTrayMissing: (trayMissing) => set({ trayMissing }),
}));

export const shellSelectors = {
  activeTab: (s: ShellData) => s.activeTab,
  isMaximized: (s: ShellData) => s.isMaximized,
  closeDialogOpen: (s: ShellData) => s.closeDialogOpen,
  trayMissing: (s: ShellData) => s.trayMissing,
};
