// The global shortcut as the window knows it: the host's status, kept current
// from the host's announcements, and the user's choice applied at start and
// at each change.

import { create } from "zustand";
import { desktop, type ShortcutStatus } from "../host/desktop";
import { DEFAULT_SHORTCUT } from "../state/settings/initialState";

export interface ShortcutData {
  /** Null until the host has answered. */
  status: ShortcutStatus | null;
  /** The reason the last chosen combination was refused; "" when it was not. */
  error: string;
}

export interface ShortcutActions {
  /**
   * Subscribes to the host's announcements, then asks the status; registers
   * `wanted` when it is not the combination the host starts with.
   */
  start(wanted: string): Promise<void>;
  /** Registers `accelerator`; resolves true when the host took it (whatever the desktop then says). */
  choose(accelerator: string): Promise<boolean>;
}

const failureText = (failure: unknown) => (typeof failure === "string" ? failure : String(failure));

export const createShortcutStore = () =>
  create<ShortcutData & ShortcutActions>()((set) => ({
    status: null,
    error: "",
    start: async (wanted) => {
      // The subscription holds from this call on (not from its promise), so
      // asking at once misses no announcement and keeps the two in order.
      const subscribed = desktop.onShortcutStatus((status) => set({ status }));
      const answer =
        wanted.trim() === "" || wanted === DEFAULT_SHORTCUT ? desktop.shortcutStatus() : desktop.setShortcut(wanted);
      await subscribed;
      try {
        set({ status: await answer, error: "" });
      } catch (failure) {
        // A stored choice the host refuses: the host's own shortcut stays.
        set({ error: failureText(failure) });
        set({ status: await desktop.shortcutStatus().catch(() => null) });
      }
    },
    choose: async (accelerator) => {
      try {
        set({ status: await desktop.setShortcut(accelerator), error: "" });
        return true;
      } catch (failure) {
        set({ error: failureText(failure) });
        return false;
      }
    },
  }));

export const useShortcutStore = createShortcutStore();
