// The main window's facilities as the title bar and the close dialog use
// them. Window operations that fail are not reported to the user.

import { invoke } from "../host";

function quietly(command: string, args?: Record<string, unknown>): Promise<unknown> {
  return invoke(command, args).catch((failure: unknown) => {
    console.warn(`[shell] ${command} failed: ${String(failure)}`);
    return null;
  });
}

export const windowCommands = {
  minimize: () => quietly("window_minimize"),
  startDrag: () => quietly("window_start_drag"),
  hide: () => quietly("window_hide"),
  exit: (code: number) => quietly("exit", { code }),
  /** Restores a maximised window, maximises any other; resolves with the new flag, or null when the query failed. */
  async toggleMaximized(): Promise<boolean | null> {
    let maximized: unknown;
    try {
      maximized = await invoke("window_is_maximized");
    } catch (failure) {
      console.warn(`[shell] window_is_maximized failed: ${String(failure)}`);
      return null;
    }
    if (maximized === true) {
      await quietly("window_unmaximize");
      return false;
    }
    await quietly("window_maximize");
    return true;
  },
};
