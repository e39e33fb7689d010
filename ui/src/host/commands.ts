// Every host command the front end runs, by name: what it takes and what it
// answers. `callHost` is the one caller of `invoke` outside this folder's
// plumbing; the typed functions of desktop.ts, speech.ts and services.ts are
// built on it, and the rest of the front end calls those.
//
// An answer typed `unknown` is the host's raw JSON value, checked by the one
// caller that knows its meaning (the model list in the model registry, a
// language code in the detection rules); every other answer is checked here
// and a wrong one rejects with the failure text of `invalidAnswer`.

import { t } from "../i18n";
import { invoke } from "./index";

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

/**
 * Request fields that ask a model to think less, copied by the host as they
 * are into the chat request's top level. Only fields the service accepts are
 * set (see state/models/serviceKind.ts).
 */
export interface ThinkingFields {
  reasoning_effort?: string;
  think?: boolean;
  chat_template_kwargs?: Record<string, unknown>;
}

/** The system-wide shortcut that shows and hides the window, as the host has it. */
export interface ShortcutStatus {
  /** "pending" until the desktop answers; "taken" when another program holds it; "unavailable" when the session offers none. */
  state: "pending" | "active" | "taken" | "unavailable";
  /** "Alt+S", or the desktop's own description of the key it chose. */
  accelerator: string;
  /**
   * "portal" (the desktop's shortcut service), "x11" (a key grab), "xwayland" (a key grab inside a Wayland session,
   * seen only while an X window has the focus) or "none".
   */
  how: "portal" | "x11" | "xwayland" | "none";
  /** Why it is not active, in the host's words; "" when it is. */
  detail: string;
}

export type TrayHost = "statusnotifier" | "xembed" | "none";

/** The arguments of `stream_ai_completion`. */
export interface CompletionArgs {
  endpoint: string;
  apiKey: string | null;
  payload: {
    model: string | null;
    prompt: string;
    stream: true;
    images: string[] | null;
    options: { temperature: number; top_p: number };
    /** Absent when the user lets the model think. */
    thinking?: ThinkingFields;
  };
}

/** The arguments of `get_ai_models`: the service's address and key (null for none). */
export interface ModelQuery {
  endpoint: string;
  apiKey: string | null;
}

/** A document job's journal as the host lists it: its name, size and time, and where it stands. */
export interface JobEntry {
  /** The page's id of the job ([A-Za-z0-9-]{1,64}). */
  id: string;
  /** The document's file name. */
  name: string;
  /** Every block translated (or passed over). */
  finished: boolean;
  /** Shown in the document workspace when it was written last. */
  open: boolean;
  /** Bytes on disk. */
  size: number;
  /** Milliseconds since 1970. */
  modified: number;
  /** Why the journal's header cannot be read; such a job can only be discarded. */
  damaged?: string;
}

/**
 * A job's journal as written: the document's blocks (`source`), the run over them (`progress`), and the
 * entries appended since the progress was written, oldest first (`updates`).
 */
export interface JobRecord extends JobEntry {
  source: string;
  progress: string;
  updates: string[];
}

/** What the page writes: `source` only when the blocks themselves changed (a new document). */
export interface JobWrite {
  id: string;
  name: string;
  finished: boolean;
  open: boolean;
  progress: string;
  source?: string;
}

/** Entries appended to the progress last written whole (each without line breaks). */
export interface JobAppend {
  id: string;
  entries: string[];
}

/** A line the document reader left out of the text: a running header or footer, or a page number. */
export interface PageFurniture {
  /** From 1. */
  page: number;
  text: string;
}

/** A document's text with its page furniture apart (none but a PDF's). */
export interface DocumentRead {
  text: string;
  furniture: PageFurniture[];
}

export interface DocumentShape {
  pages: number;
  bytes: number;
}

/** Name → arguments (`void`: the command takes none) and answer. */
export interface HostCommands {
  stream_ai_completion: { args: CompletionArgs; answer: unknown };
  stop_ai_completion: { args: void; answer: unknown };
  start_pooled_completion: { args: CompletionArgs & { id: string }; answer: unknown };
  stop_pooled_completion: { args: { id: string }; answer: unknown };
  stop_pooled_completions: { args: void; answer: unknown };
  get_ai_models: { args: ModelQuery; answer: unknown };
  detect_lang_command: { args: { text: string }; answer: unknown };
  /** The bare text, or with `furniture` the text and the furniture apart. */
  read_document_text: { args: { path: string; furniture?: boolean }; answer: string | DocumentRead };
  /** Page `page` (from 1) of a PDF the user chose, drawn as a PNG data URL. */
  render_document_page: { args: { path: string; page: number }; answer: string };
  /** A PDF's pages and size, which tell it from another file. */
  document_shape: { args: { path: string }; answer: DocumentShape };

  window_minimize: { args: void; answer: null };
  window_maximize: { args: void; answer: null };
  window_unmaximize: { args: void; answer: null };
  window_is_maximized: { args: void; answer: boolean };
  window_hide: { args: void; answer: null };
  window_start_drag: { args: void; answer: null };
  dialog_open_file: { args: OpenFileOptions; answer: string | null };
  dialog_save_file: { args: SaveFileOptions; answer: string | null };
  /** The file's bytes in base64. */
  read_file_bytes: { args: { path: string }; answer: string };
  write_text_file: { args: { path: string; contents: string }; answer: null };
  /** `data`: the bytes in base64. */
  write_file_bytes: { args: { path: string; data: string }; answer: null };
  open_url: { args: { url: string }; answer: null };
  http_get: { args: { url: string }; answer: HttpResponse };
  exit: { args: { code: number }; answer: null };
  app_version: { args: void; answer: string };
  release_base: { args: void; answer: string };
  os_info: { args: void; answer: OsInfo };
  read_api_key: { args: void; answer: string | null };
  write_api_key: { args: { apiKey: string | null }; answer: null };

  shortcut_status: { args: void; answer: ShortcutStatus };
  /** Who shows the tray icon: a StatusNotifierItem host, an XEmbed tray, or no one. */
  tray_host: { args: void; answer: TrayHost };
  /** The language of the session's locale, for a page that follows the system. */
  session_language: { args: void; answer: "zh-CN" | "en" };
  /** The host's own words (file dialogs, tray menu) follow the page's language. */
  set_interface_language: { args: { language: "zh-CN" | "en" }; answer: null };
  /** Registers the combination ("Ctrl+Alt+T"); rejects with the reason when it cannot be one. */
  shortcut_set: { args: { accelerator: string }; answer: ShortcutStatus };

  list_jobs: { args: void; answer: JobEntry[] };
  read_job: { args: { id: string }; answer: JobRecord };
  write_job: { args: JobWrite; answer: null };
  append_job: { args: JobAppend; answer: null };
  delete_job: { args: { id: string }; answer: null };

  speech_speak: { args: { text: string; lang: string }; answer: unknown };
  speech_stop: { args: void; answer: unknown };
  speech_is_speaking: { args: void; answer: unknown };
}

export type CommandName = keyof HostCommands;
export type ArgsOf<C extends CommandName> = HostCommands[C]["args"];
export type AnswerOf<C extends CommandName> = HostCommands[C]["answer"];

/** For answers their caller checks. */
const isAnything = (_value: unknown): _value is unknown => true;
const isNull = (value: unknown): value is null => value === null;
const isString = (value: unknown): value is string => typeof value === "string";
const isBoolean = (value: unknown): value is boolean => typeof value === "boolean";
const isStringOrNull = (value: unknown): value is string | null => value === null || typeof value === "string";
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

const isPageFurniture = (value: unknown): value is PageFurniture =>
  typeof value === "object" &&
  value !== null &&
  Number.isInteger((value as PageFurniture).page) &&
  (value as PageFurniture).page > 0 &&
  typeof (value as PageFurniture).text === "string";
const isDocumentRead = (value: unknown): value is DocumentRead =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as DocumentRead).text === "string" &&
  Array.isArray((value as DocumentRead).furniture) &&
  (value as DocumentRead).furniture.every(isPageFurniture);

const isJobEntry = (value: unknown): value is JobEntry => {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as JobEntry;
  return (
    typeof entry.id === "string" &&
    typeof entry.name === "string" &&
    typeof entry.finished === "boolean" &&
    typeof entry.open === "boolean" &&
    Number.isFinite(entry.size) &&
    Number.isFinite(entry.modified) &&
    (entry.damaged === undefined || typeof entry.damaged === "string")
  );
};
const isJobRecord = (value: unknown): value is JobRecord =>
  isJobEntry(value) &&
  typeof (value as JobRecord).source === "string" &&
  typeof (value as JobRecord).progress === "string" &&
  Array.isArray((value as JobRecord).updates) &&
  (value as JobRecord).updates.every(isString);

const SHORTCUT_STATES: readonly string[] = ["pending", "active", "taken", "unavailable"];
const SHORTCUT_WAYS: readonly string[] = ["portal", "x11", "xwayland", "none"];
export const isShortcutStatus = (value: unknown): value is ShortcutStatus =>
  typeof value === "object" &&
  value !== null &&
  SHORTCUT_STATES.includes((value as ShortcutStatus).state) &&
  SHORTCUT_WAYS.includes((value as ShortcutStatus).how) &&
  typeof (value as ShortcutStatus).accelerator === "string" &&
  typeof (value as ShortcutStatus).detail === "string";

const answerChecks: { readonly [C in CommandName]: (value: unknown) => value is AnswerOf<C> } = {
  stream_ai_completion: isAnything,
  stop_ai_completion: isAnything,
  start_pooled_completion: isAnything,
  stop_pooled_completion: isAnything,
  stop_pooled_completions: isAnything,
  get_ai_models: isAnything,
  detect_lang_command: isAnything,
  read_document_text: (value: unknown): value is string | DocumentRead => isString(value) || isDocumentRead(value),
  render_document_page: (value: unknown): value is string =>
    isString(value) && value.startsWith("data:image/png;base64,"),
  document_shape: (value: unknown): value is DocumentShape =>
    typeof value === "object" &&
    value !== null &&
    Number.isInteger((value as DocumentShape).pages) &&
    Number.isInteger((value as DocumentShape).bytes),
  window_minimize: isNull,
  window_maximize: isNull,
  window_unmaximize: isNull,
  window_is_maximized: isBoolean,
  window_hide: isNull,
  window_start_drag: isNull,
  dialog_open_file: isStringOrNull,
  dialog_save_file: isStringOrNull,
  read_file_bytes: isString,
  write_text_file: isNull,
  write_file_bytes: isNull,
  open_url: isNull,
  http_get: isHttpResponse,
  exit: isNull,
  app_version: isString,
  release_base: isString,
  os_info: isOsInfo,
  read_api_key: isStringOrNull,
  write_api_key: isNull,
  shortcut_status: isShortcutStatus,
  tray_host: (value: unknown): value is TrayHost =>
    value === "statusnotifier" || value === "xembed" || value === "none",
  shortcut_set: isShortcutStatus,
  session_language: (value: unknown): value is "zh-CN" | "en" => value === "zh-CN" || value === "en",
  set_interface_language: isNull,
  list_jobs: (value: unknown): value is JobEntry[] => Array.isArray(value) && value.every(isJobEntry),
  read_job: isJobRecord,
  write_job: isNull,
  append_job: isNull,
  delete_job: isNull,
  speech_speak: isAnything,
  speech_stop: isAnything,
  speech_is_speaking: isAnything,
};

/** The failure text of an answer that does not have the command's shape. */
export function invalidAnswer(command: string, value: unknown): string {
  return t("errors.invalidAnswer", { command, value: JSON.stringify(value) ?? String(value) });
}

/**
 * Runs `command` with its arguments (none for a command that takes none).
 * Resolves with the answer, checked for its shape; rejects with the host's
 * failure text, or `invalidAnswer`'s.
 */
export async function callHost<C extends CommandName>(
  command: C,
  ...args: ArgsOf<C> extends void ? [] : [ArgsOf<C>]
): Promise<AnswerOf<C>> {
  // The arguments are plain JSON objects; `invoke` writes them as they are.
  const value = await (args.length === 0
    ? invoke<unknown>(command)
    : invoke<unknown>(command, args[0] as unknown as Record<string, unknown>));
  if (!answerChecks[command](value)) throw invalidAnswer(command, value);
  return value;
}
