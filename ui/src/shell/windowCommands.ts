// The main window's facilities as the title bar and the close dialog use
// them. Window operations that fail are not reported to the user.

import { desktop, type TrayHost } from "../host/desktop";
import { useShellStore } from "./store";

function quietly(command: string, call: () => Promise<unknown>): Promise<unknown> {
  return call().catch((failure: unknown) => {
    console.warn(`[shell] ${command} failed: ${String(failure)}`);
    return null;
  });
}

export const windowCommands = {
  /**
   * "最小化到托盘": hides the window when a tray shows the icon that brings it
   * back; with no tray (or no answer) it minimises instead, so the window never
   * vanishes, and the shell says so.
   */
  async toTray(): Promise<void> {
    let host: TrayHost = "none";
    try {
      host = await desktop.trayHost();
    } catch (failure) {
      console.warn(`[shell] tray_host failed: ${String(failure)}`);
    }
    if (host !== "none") {
      await quietly("window_hide", desktop.hide);
      return;
    }
    useShellStore.getState().setTrayMissing(true);
    await quietly("window_minimize", desktop.minimize);
  },
  minimize: () => quietly("window_minimize", desktop.minimize),
  startDrag: () => quietly("window_start_drag", desktop.startDrag),
  hide: () => quietly("window_hide", desktop.hide),
  exit: (code: number) => quietly("exit", () => desktop.exit(code)),
  /** Restores a maximised window, maximises any other; resolves with the new flag, or null when the query failed. */
  async toggleMaximized(): Promise<boolean | null> {
    let maximized: boolean;
    try {
      maximized = await desktop.isMaximized();
    } catch (failure) {
      console.warn(`[shell] window_is_maximized failed: ${String(failure)}`);
      return null;
    }
    if (maximized) {
      await quietly("window_unmaximize", desktop.unmaximize);
      return false;
    }
    await quietly("window_maximize", desktop.maximize);
    return true;
  },
};
