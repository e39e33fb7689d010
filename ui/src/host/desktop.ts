// Typed wrappers over the host's platform facilities (window, dialogs,
// files, opener, release-server GET, exit, names, API key) and the
// "files_dropped" event. Each resolves with the facility's answer, checked
// for its shape, and rejects with the host's failure text (a string).
//
// What the host allows: reads only of files picked in the open dialog or
// dropped on the window, writes only to the path the save dialog returned
// (once per return), opening only http and https addresses, GET only under
// the release server's base address.

import { invoke, listen } from "./index";

export interface FileFilter {
  /** Shown in the dialog's filter list ("Documents"). */
  name: string;
  /** Extensions without the dot ("pdf", "md"); "*" for every file. */
  extensions: string[];
}

export interface OpenFileOptions {
  title?: string;
  filters?: FileFilter[];
}

export interface SaveFileOptions extends OpenFileOptions {
  /** The proposed file name ("Translated_report.md"); no folder. */
  defaultName?: string;
}

export interface HttpResponse {
  status: number;
  body: string;
}

export interface OsInfo {
  /** "linux", "macos", "windows", ... */
  os: string;
  /** "x86_64", "aarch64", "x86", "arm", ... */
  arch: string;
}

export const FILES_DROPPED = "files_dropped";

function invalid(command: string, value: unknown): string {
  return `宿主对 ${command} 的答复无效: ${JSON.stringify(value) ?? String(value)}`;
}

async function answerOf<T>(command: string, args: Record<string, unknown>, isValid: (value: unknown) => value is T): Promise<T> {
  const value = await invoke<unknown>(command, args);
  if (!isValid(value)) throw invalid(command, value);
  return value;
}

const isNull = (value: unknown): value is null => value === null;
const isString = (value: unknown): value is string => typeof value === "string";
const isBoolean = (value: unknown): value is boolean => typeof value === "boolean";
const isPathOrNull = (value: unknown): value is string | null => value === null || typeof value === "string";
const isHttpResponse = (value: unknown): value is HttpResponse =>
  typeof value === "object" &&
  value !== null &&
  Number.isInteger((value as HttpResponse).status) &&
  typeof (value as HttpResponse).body === "string";
const isOsInfo = (value: unknown): value is OsInfo =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as OsInfo).os === "string" &&
  typeof (value as OsInfo).arch === "string";

/** Decodes standard base64 (RFC 4648) into bytes. */
export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function withoutAbsent(options: object): Record<string, unknown> {
  return Object.fromEntries(Object.entries(options).filter(([, value]) => value !== undefined));
}

export const desktop = {
  minimize: () => answerOf("window_minimize", {}, isNull).then(() => undefined),
  maximize: () => answerOf("window_maximize", {}, isNull).then(() => undefined),
  unmaximize: () => answerOf("window_unmaximize", {}, isNull).then(() => undefined),
  isMaximized: () => answerOf("window_is_maximized", {}, isBoolean),
  hide: () => answerOf("window_hide", {}, isNull).then(() => undefined),
  startDrag: () => answerOf("window_start_drag", {}, isNull).then(() => undefined),

  /** The chosen file's path, or null when the user cancelled. */
  openFile: (options: OpenFileOptions = {}) => answerOf("dialog_open_file", withoutAbsent(options), isPathOrNull),
  /** The chosen path to save to, or null when the user cancelled. */
  saveFile: (options: SaveFileOptions = {}) => answerOf("dialog_save_file", withoutAbsent(options), isPathOrNull),

  /** The bytes of a file the user picked or dropped. */
  readFileBytes: async (path: string) => decodeBase64(await answerOf("read_file_bytes", { path }, isString)),
  /** Writes UTF-8 text to the path the save dialog returned (once). */
  writeTextFile: (path: string, contents: string) =>
    answerOf("write_text_file", { path, contents }, isNull).then(() => undefined),

  /** Opens an http or https address with the system's default handler. */
  openUrl: (url: string) => answerOf("open_url", { url }, isNull).then(() => undefined),
  /** GET under the release server's base address; any status is an answer. */
  httpGet: (url: string) => answerOf("http_get", { url }, isHttpResponse),

  /** Ends the process with `code`. */
  exit: (code: number) => answerOf("exit", { code }, isNull).then(() => undefined),
  appVersion: () => answerOf("app_version", {}, isString),
  /** The release server's base address (ends with "/"); the manifest and installers live under it. */
  releaseBase: () => answerOf("release_base", {}, isString),
  osInfo: () => answerOf("os_info", {}, isOsInfo),

  /** The stored API key, or null when none is stored. */
  readApiKey: () => answerOf("read_api_key", {}, isPathOrNull),
  /** Stores the key; null or "" removes it. */
  writeApiKey: (apiKey: string | null) => answerOf("write_api_key", { apiKey }, isNull).then(() => undefined),

  /**
   * Calls `handler` with the paths of the files dropped on the window, in drop
   * order. Resolves with the unlisten function once the subscription holds.
   */
  onFilesDropped: (handler: (paths: string[]) => void) =>
    listen<unknown>(FILES_DROPPED, ({ payload }) => {
      const paths = (payload as { paths?: unknown } | null)?.paths;
      if (!Array.isArray(paths) || !paths.every(isString)) {
        console.warn(`[host] ignored a ${FILES_DROPPED} event: ${JSON.stringify(payload)}`);
        return;
      }
      handler(paths);
    }),
};
