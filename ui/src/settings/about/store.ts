// The About page's state and its update check. One store per shown page; the
// page calls `dispose` when it goes, which ends the pending timers.

import { createStore } from "zustand";
import { desktop } from "../../host/desktop";
import { t } from "../../i18n";
import { useSettingsStore } from "../../state";
import { settingsSelectors } from "../../state/settings/selectors";
import {
  UNKNOWN_PLATFORM,
  compareVersions,
  installerAddress,
  manifestAddress,
  platformKey,
  readManifest,
  type UpdateManifest,
} from "./versions";

export const FALLBACK_VERSION = "1.0.0";
export const LATEST_SHOWN_MS = 3000;
export const COPIED_FOR_MS = 2000;
export const CONTACT_HANDLE = "VellumbirdTeam";

export type UpdateStatus = "idle" | "latest" | "error";

export interface AboutData {
  version: string;
  platformKey: string;
  checking: boolean;
  update: UpdateManifest | null;
  status: UpdateStatus;
  copied: boolean;
}

export interface AboutActions {
  /** Page creation: shows the version and, when the user allows it, runs the automatic check. */
  open(): Promise<void>;
  checkForUpdate(manual: boolean): Promise<void>;
  /** "立即更新": opens the installer's address with the default handler. */
  openUpdate(): Promise<void>;
  copyContact(): Promise<void>;
  dispose(): void;
}

export type AboutState = AboutData & AboutActions;

/** What the page reaches outside itself; tests replace parts. */
export interface AboutDeps {
  host: Pick<typeof desktop, "appVersion" | "osInfo" | "httpGet" | "openUrl" | "releaseBase">;
  /** Whether opening the page may contact the release server (the setting "检查更新"). */
  checkOnOpen(): boolean;
  now(): number;
  messageBox(text: string): void;
  writeClipboard(text: string): Promise<void>;
}

export const defaultAboutDeps: AboutDeps = {
  host: desktop,
  checkOnOpen: () => settingsSelectors.checkForUpdates(useSettingsStore.getState()),
  now: () => Date.now(),
  messageBox: (text) => window.alert(text),
  writeClipboard: (text) => navigator.clipboard.writeText(text),
};

export const initialAbout: AboutData = {
  version: "0.0.0",
  platformKey: "",
  checking: false,
  update: null,
  status: "idle",
  copied: false,
};

export function createAboutStore(deps: AboutDeps = defaultAboutDeps) {
  const { host } = deps;
  let latestTimer: ReturnType<typeof setTimeout> | undefined;
  let copiedTimer: ReturnType<typeof setTimeout> | undefined;
  let disposed = false;

  return createStore<AboutState>()((set, get) => {
    const readPlatformKey = async () => {
      try {
        return platformKey(await host.osInfo());
      } catch (failure) {
        console.error("Failed to get OS info:", failure);
        return UNKNOWN_PLATFORM;
      }
    };

    return {
      ...initialAbout,

      async open() {
        disposed = false;
        // With the setting off nothing leaves the machine until the user presses the check button.
        const check = deps.checkOnOpen() ? get().checkForUpdate(false) : Promise.resolve();
        try {
          const version = await host.appVersion();
          if (!disposed) set({ version });
        } catch {
          if (!disposed) set({ version: FALLBACK_VERSION });
        }
        await check;
      },

      async checkForUpdate(manual) {
        if (get().checking) return;
        clearTimeout(latestTimer);
        set({ checking: true, status: "idle", update: null });
        try {
          const version = await host.appVersion();
          set({ version });
          const key = await readPlatformKey();
          set({ platformKey: key });
          const base = await host.releaseBase();
          const response = await host.httpGet(manifestAddress(base, deps.now()));
          if (response.status < 200 || response.status > 299) throw new Error("Network response was not ok");
          const manifest = readManifest(response.body);
          if (compareVersions(manifest.version, version) > 0) {
            if (Object.hasOwn(manifest.platforms, key)) {
              set({ update: manifest });
            } else {
              console.log(`New version found but no build for ${key}`);
              if (manual) set({ status: "latest" });
            }
          } else {
            set({ status: "latest" });
            if (manual && !disposed) latestTimer = setTimeout(() => set({ status: "idle" }), LATEST_SHOWN_MS);
          }
        } catch (failure) {
          console.error("Check update failed:", failure);
          set({ status: "error" });
        } finally {
          set({ checking: false });
        }
      },

      async openUpdate() {
        const { update, platformKey: key } = get();
        if (!update || !key) return;
        const build = Object.hasOwn(update.platforms, key) ? update.platforms[key] : undefined;
        let address: string | null = null;
        try {
          address = build ? installerAddress(build, await host.releaseBase()) : null;
        } catch (failure) {
          console.error("the release server's address could not be read:", failure);
        }
        if (address === null) {
          deps.messageBox(t("errors.noInstaller"));
          return;
        }
        try {
          await host.openUrl(address);
        } catch (failure) {
          console.error(`the installer's address could not be opened (${address}):`, failure);
        }
      },

      async copyContact() {
        try {
          await deps.writeClipboard(CONTACT_HANDLE);
        } catch (failure) {
          console.error("the contact handle could not be copied:", failure);
          return;
        }
        if (disposed) return;
        clearTimeout(copiedTimer);
        set({ copied: true });
        copiedTimer = setTimeout(() => set({ copied: false }), COPIED_FOR_MS);
      },

      dispose() {
        disposed = true;
        clearTimeout(latestTimer);
        clearTimeout(copiedTimer);
      },
    };
  });
}

export type AboutStore = ReturnType<typeof createAboutStore>;
