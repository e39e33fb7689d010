// Typed wrappers over the host's platform facilities (window, dialogs,
// files, opener, release-server GET, exit, names, API key) and the
// "files_dropped" event. Each resolves with the facility's answer, checked
// for its shape, and rejects with the host's failure text (a string).
//
// What the host allows: reads only of files picked in the open dialog or
// dropped on the window, writes only to the path the save dialog returned
// (once per return), opening only http and https addresses, GET only under
// the release server's base address.

import {
  callHost,
  isShortcutStatus,
  type OpenFileOptions,
  type SaveFileOptions,
  type ShortcutStatus,
} from "./commands";
import { decodeBase64, encodeBase64 } from "./base64";
import { listen } from "./index";

export { decodeBase64, encodeBase64 };

export type {
  FileFilter,
  HttpResponse,
  OpenFileOptions,
  OsInfo,
  SaveFileOptions,
  ShortcutStatus,
  TrayHost,
} from "./commands";

export const FILES_DROPPED = "files_dropped";
export const SHORTCUT_STATUS = "shortcut_status";

function withoutAbsent<T extends object>(options: T): T {
  return Object.fromEntries(Object.entries(options).filter(([, value]) => value !== undefined)) as T;
}

const done = () => undefined;

export const desktop = {
  minimize: () => callHost("window_minimize").then(done),
  maximize: () => callHost("window_maximize").then(done),
  unmaximize: () => callHost("window_unmaximize").then(done),
  isMaximized: () => callHost("window_is_maximized"),
  hide: () => callHost("window_hide").then(done),
  startDrag: () => callHost("window_start_drag").then(done),

  /** The chosen file's path, or null when the user cancelled. */
  openFile: (options: OpenFileOptions = {}) => callHost("dialog_open_file", withoutAbsent(options)),
  /** The chosen path to save to, or null when the user cancelled. */
  saveFile: (options: SaveFileOptions = {}) => callHost("dialog_save_file", withoutAbsent(options)),

  /** The bytes of a file the user picked or dropped. */
  readFileBytes: async (path: string) => decodeBase64(await callHost("read_file_bytes", { path })),
  /** Writes UTF-8 text to the path the save dialog returned (once). */
  writeTextFile: (path: string, contents: string) => callHost("write_text_file", { path, contents }).then(done),
  /** Writes bytes to the path the save dialog returned (once). */
  writeFileBytes: (path: string, bytes: Uint8Array) =>
    callHost("write_file_bytes", { path, data: encodeBase64(bytes) }).then(done),

  /** Opens an http or https address with the system's default handler. */
  openUrl: (url: string) => callHost("open_url", { url }).then(done),
  /** GET under the release server's base address; any status is an answer. */
  httpGet: (url: string) => callHost("http_get", { url }),

  /** Ends the process with `code`. */
  exit: (code: number) => callHost("exit", { code }).then(done),
  appVersion: () => callHost("app_version"),
  /** The release server's base address (ends with "/"); the manifest and installers live under it. */
  releaseBase: () => callHost("release_base"),
  osInfo: () => callHost("os_info"),

  /** The stored API key, or null when none is stored. */
  readApiKey: () => callHost("read_api_key"),
  /** Stores the key; null or "" removes it. */
  writeApiKey: (apiKey: string | null) => callHost("write_api_key", { apiKey }).then(done),

  /** Who shows the tray icon ("none": nothing would bring a hidden window back by the icon). */
  trayHost: () => callHost("tray_host"),
  /** The language of the session's locale: "zh-CN" for a Chinese one, "en" for any other. */
  sessionLanguage: () => callHost("session_language"),
  /** The host's file dialogs and tray menu speak `language` from now on. */
  setInterfaceLanguage: (language: "zh-CN" | "en") => callHost("set_interface_language", { language }).then(done),
  /** The global shortcut's state. */
  shortcutStatus: () => callHost("shortcut_status"),
  /** Registers another combination ("Ctrl+Alt+T"); rejects with the reason when it cannot be one. */
  setShortcut: (accelerator: string) => callHost("shortcut_set", { accelerator }),
  /** Calls `handler` with each status the host announces on its own (the desktop answering late). */
  onShortcutStatus: (handler: (status: ShortcutStatus) => void) =>
    listen<unknown>(SHORTCUT_STATUS, ({ payload }) => {
      if (!isShortcutStatus(payload)) {
        console.warn(`[host] ignored a ${SHORTCUT_STATUS} event: ${JSON.stringify(payload)}`);
        return;
      }
      handler(payload);
    }),

  /**
   * Calls `handler` with the paths of the files dropped on the window, in drop
   * order. Resolves with the unlisten function once the subscription holds.
   */
  onFilesDropped: (handler: (paths: string[]) => void) =>
    listen<unknown>(FILES_DROPPED, ({ payload }) => {
      const paths = (payload as { paths?: unknown } | null)?.paths;
      if (!Array.isArray(paths) || !paths.every((path) => typeof path === "string")) {
        console.warn(`[host] ignored a ${FILES_DROPPED} event: ${JSON.stringify(payload)}`);
        return;
      }
      handler(paths);
    }),
};
