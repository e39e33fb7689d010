// A document job as its journal holds it, and back. Two texts: the source
// (the blocks as the document was cut, with their page references or, in
// journals of older versions, page pictures; the pages and size of the file
// the pages are drawn from, never its path, which only the user's choice
// gives; and the page furniture left out of the blocks; journals written
// before it have none), which stays
// the same for the job's whole life and is written once, and the progress
// (each block's translation and status, the languages, the background and the
// configuration of the last full run). After each finished block the entries
// of the blocks that changed are appended to the progress last written whole;
// the progress is written whole again when more than it was appended, or when
// anything but blocks changed, so a long run's writes stay small.
// Reading checks everything, so a damaged or foreign journal comes back as a
// problem to show, never as a half-made job. Pure.

import type { PageFurniture } from "../../../host/commands";
import { t } from "../../../i18n";
import type { JobAppend, JobWrite } from "../../../host/journal";
import { isSettled, type Block, type BlockStatus } from "../blocks";
import type { DocumentJob, DocumentWorkspaceData } from "../initialState";
import type { TermPair } from "../glossaryCheck";
import type { RunConfig } from "../prompts";
import { isInlinePicture, referencedPage, type PictureFile } from "../pagePictures";

export const JOURNAL_VERSION = 1;

/** The part of the workspace's state a journal gives back. */

export type JournalReading =
  { readonly ok: true; readonly job: DocumentJob } | { readonly ok: false; readonly problem: string };

export type JournaledState = Pick<
  DocumentWorkspaceData,
  "fileName" | "sourceLang" | "targetLang" | "background" | "lastRunConfig" | "blocks" | "furniture" | "pictureFile"
>;

const JOB_ID = /^[A-Za-z0-9-]{1,64}$/;
const STATUSES: readonly string[] = ["pending", "translating", "done", "error", "skipped"];

/** A job is named by its first block's id (made once, when the document was cut); null with no blocks. */
export function jobIdOf(blocks: readonly Pick<Block, "id">[]): string | null {
  const id = blocks[0]?.id;
  return id !== undefined && JOB_ID.test(id) ? id : null;
}

/** Every block translated or passed over. */
export function isFinished(blocks: readonly Block[]): boolean {
  return blocks.length > 0 && blocks.every(isSettled);
}

/** The share of blocks translated or passed over, as the progress bar shows it. */
export function settledPercent(blocks: readonly Block[]): number {
  return blocks.length === 0 ? 0 : Math.round((blocks.filter(isSettled).length / blocks.length) * 100);
}

export function sourceText(
  blocks: readonly Block[],
  furniture: readonly PageFurniture[],
  pictureFile: PictureFile | null = null,
): string {
  return JSON.stringify({
    version: JOURNAL_VERSION,
    blocks: blocks.map(({ id, type, content }) => ({ id, type, content })),
    ...(pictureFile ? { pictureFile: { pages: pictureFile.pages, bytes: pictureFile.bytes } } : {}),
    ...(furniture.length > 0 ? { furniture: furniture.map(({ page, text }) => ({ page, text })) } : {}),
  });
}

// A block's entry in the progress, kept per block object: blocks are replaced, never changed, when they change,
// so a write during a long run serialises only the blocks that changed since the last one.
const progressEntries = new WeakMap<Block, string>();

function progressEntry(block: Block): string {
  let entry = progressEntries.get(block);
  if (entry === undefined) {
    const { id, status, translation, error, missingTerms } = block;
    // The optional members only when set, so a journal of a run without them reads as before.
    entry = JSON.stringify({
      id,
      status,
      translation,
      ...(error ? { error } : {}),
      ...(missingTerms ? { missingTerms: missingTerms.map(({ src, tgt }) => ({ src, tgt })) } : {}),
    });
    progressEntries.set(block, entry);
  }
  return entry;
}

function progressHead(state: JournaledState): string {
  return JSON.stringify({
    version: JOURNAL_VERSION,
    fileName: state.fileName,
    sourceLang: state.sourceLang,
    targetLang: state.targetLang,
    background: state.background,
    lastRunConfig: state.lastRunConfig,
  });
}

function progressOf(head: string, blocks: readonly Block[]): string {
  // The blocks go last: the head's closing brace gives way to them.
  return `${head.slice(0, -1)},"blocks":[${blocks.map(progressEntry).join(",")}]}`;
}

export function progressText(state: JournaledState): string {
  return progressOf(progressHead(state), state.blocks);
}

/** What a job's journal holds since its last write: the next write appends to it while it can. */
export interface WrittenJob {
  /** Everything of the job but its blocks, as written. */
  readonly head: string;
  readonly blocks: readonly Block[];
  /** Code units of the progress written whole, and of the entries appended since. */
  readonly wholeLength: number;
  readonly appendedLength: number;
}

/** A write the host is asked for, and what the journal holds once it is done. */
export type JournalWrite = { readonly id: string; readonly written: WrittenJob } & (
  { readonly whole: JobWrite; readonly append?: undefined } | { readonly whole?: undefined; readonly append: JobAppend }
);

/**
 * The write that brings job `state`'s journal up to date from `last` (what it holds, when this page wrote it):
 * the entries of the blocks that changed when only blocks did and the appended entries stay within the size of
 * the progress written whole, else the whole progress (and the source, `withSource`). Null when there is no
 * job, or nothing to write.
 */
export function journalWrite(
  state: JournaledState,
  open: boolean,
  withSource: boolean,
  last?: WrittenJob,
): JournalWrite | null {
  const id = jobIdOf(state.blocks);
  if (id === null) return null;
  const finished = isFinished(state.blocks);
  const progressHeadText = progressHead(state);
  const head = JSON.stringify([finished, open, progressHeadText]);
  const sameBlocks = last !== undefined && last.blocks.length === state.blocks.length;
  if (sameBlocks && !withSource && last.head === head) {
    const changed = state.blocks.filter((block, i) => block !== last.blocks[i]);
    const entries = changed.map(progressEntry);
    const length = entries.reduce((sum, entry) => sum + entry.length + 1, 0);
    const sameIds = state.blocks.every((block, i) => block.id === last.blocks[i]?.id);
    if (sameIds && last.appendedLength + length <= last.wholeLength) {
      if (entries.length === 0) return null;
      return {
        id,
        append: { id, entries },
        written: { ...last, blocks: state.blocks, appendedLength: last.appendedLength + length },
      };
    }
  }
  const progress = progressOf(progressHeadText, state.blocks);
  return {
    id,
    whole: {
      id,
      name: state.fileName,
      finished,
      open,
      progress,
      ...(withSource ? { source: sourceText(state.blocks, state.furniture, state.pictureFile) } : {}),
    },
    written: { head, blocks: state.blocks, wholeLength: progress.length, appendedLength: 0 },
  };
}

class Damaged extends Error {}

function objectOf(text: string, what: string): Record<string, unknown> {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Damaged(t("document.journalDamage.notJson", { what }));
  }
  if (typeof value !== "object" || value === null || Array.isArray(value))
    throw new Damaged(t("document.journalDamage.notObject", { what }));
  return value as Record<string, unknown>;
}

function parse(text: string, what: string): Record<string, unknown> {
  const record = objectOf(text, what);
  if (record.version !== JOURNAL_VERSION)
    throw new Damaged(t("document.journalDamage.version", { what, version: String(JSON.stringify(record.version)) }));
  return record;
}

function text(record: Record<string, unknown>, key: string, where: string): string {
  const value = record[key];
  if (typeof value !== "string") throw new Damaged(t("document.journalDamage.noText", { where, key }));
  return value;
}

function nullableText(record: Record<string, unknown>, key: string, where: string): string | null {
  return record[key] === null ? null : text(record, key, where);
}

function list(record: Record<string, unknown>, key: string, where: string): Record<string, unknown>[] {
  const value = record[key];
  if (!Array.isArray(value) || !value.every((item) => typeof item === "object" && item !== null))
    throw new Damaged(t("document.journalDamage.noList", { where, key }));
  return value as Record<string, unknown>[];
}

/** A done block's terms its answer lacked; absent in journals written before the check, or when none. */
function termPairs(value: unknown, where: string): TermPair[] | null {
  if (value === undefined) return null;
  const pairs = Array.isArray(value) ? (value as unknown[]) : [];
  const valid = pairs.every(
    (pair) =>
      typeof pair === "object" &&
      pair !== null &&
      typeof (pair as Record<string, unknown>).src === "string" &&
      typeof (pair as Record<string, unknown>).tgt === "string",
  );
  if (pairs.length === 0 || !valid) throw new Damaged(t("document.journalDamage.missingTerms", { where }));
  return (pairs as TermPair[]).map(({ src, tgt }) => ({ src, tgt }));
}

function runConfig(value: unknown): RunConfig | null {
  if (value === null) return null;
  if (typeof value !== "object" || Array.isArray(value)) throw new Damaged(t("document.journalDamage.runConfig"));
  const record = value as Record<string, unknown>;
  return {
    targetLang: text(record, "targetLang", t("document.journalDamage.runConfigPart")),
    model: nullableText(record, "model", t("document.journalDamage.runConfigPart")),
    template: nullableText(record, "template", t("document.journalDamage.runConfigPart")),
    glossary: nullableText(record, "glossary", t("document.journalDamage.runConfigPart")),
    background: text(record, "background", t("document.journalDamage.runConfigPart")),
  };
}

function restoredBlock(
  source: Record<string, unknown>,
  progress: Record<string, unknown>,
  n: number,
  pictureFile: PictureFile | null,
): Block {
  const where = t("document.journalDamage.block", { n });
  const id = text(source, "id", where);
  if (!JOB_ID.test(id)) throw new Damaged(t("document.journalDamage.blockId", { where }));
  if (text(progress, "id", where) !== id) throw new Damaged(t("document.journalDamage.blockMismatch", { where }));
  const type = source.type;
  if (type !== "text" && type !== "image") throw new Damaged(t("document.journalDamage.blockType", { where }));
  const content = text(source, "content", where);
  // A picture is shown as an <img>: nothing but the reader's own PNG data goes
  // there, or a page of the document's file.
  if (type === "image" && !isInlinePicture(content)) {
    const page = referencedPage(content);
    if (page === null || pictureFile === null || page > pictureFile.pages)
      throw new Damaged(t("document.journalDamage.blockPicture", { where }));
  }
  const status = text(progress, "status", where);
  if (!STATUSES.includes(status)) throw new Damaged(t("document.journalDamage.blockStatus", { where, status }));
  const translation = text(progress, "translation", where);
  // A block cut short by the end of the program is translated again by the next press.
  if (status === "translating") return { id, type, content, translation: "", status: "pending" };
  const block: Block = { id, type, content, translation, status: status as BlockStatus };
  if (status === "error" && typeof progress.error === "string") return { ...block, error: progress.error };
  const missingTerms = termPairs(progress.missingTerms, where);
  return status === "done" && missingTerms !== null ? { ...block, missingTerms } : block;
}

function furnitureOf(source: Record<string, unknown>): PageFurniture[] {
  if (source.furniture === undefined) return [];
  const lines = list(source, "furniture", t("document.journalDamage.sourcePart"));
  return lines.map((line, i) => {
    const where = t("document.journalDamage.furnitureLine", { n: i + 1 });
    const page = line.page;
    if (typeof page !== "number" || !Number.isInteger(page) || page < 1)
      throw new Damaged(t("document.journalDamage.furniturePage", { where }));
    return { page, text: text(line, "text", where) };
  });
}

/** The file the pages are drawn from, without a path: only the user's choice gives one. */
function pictureFileOf(source: Record<string, unknown>): PictureFile | null {
  const value = source.pictureFile;
  if (value === undefined) return null;
  const record = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  const count = (n: unknown, least: number) => typeof n === "number" && Number.isSafeInteger(n) && n >= least;
  if (!count(record.pages, 1) || !count(record.bytes, 0)) throw new Damaged(t("document.journalDamage.pictureFile"));
  return { path: null, pages: record.pages as number, bytes: record.bytes as number };
}

/** The progress's blocks with the entries appended since in place of the ones they follow. */
function updatedBlocks(blocks: Record<string, unknown>[], updates: readonly string[]): Record<string, unknown>[] {
  if (updates.length === 0) return blocks;
  const updated = [...blocks];
  const indexOf = new Map(blocks.map((block, i) => [block.id, i]));
  updates.forEach((update, n) => {
    const where = t("document.journalDamage.update", { n: n + 1 });
    const entry = objectOf(update, where);
    const i = indexOf.get(text(entry, "id", where));
    if (i === undefined) throw new Damaged(t("document.journalDamage.updateUnknown", { where }));
    updated[i] = entry;
  });
  return updated;
}

/** The job a journal holds (its progress as written whole and the entries appended since), stopped, or why it cannot be opened. */
export function readJournal(source: string, progress: string, updates: readonly string[] = []): JournalReading {
  try {
    const sourceRecord = parse(source, t("document.journalDamage.sourcePart"));
    const progressRecord = parse(progress, t("document.journalDamage.progressPart"));
    const sourceBlocks = list(sourceRecord, "blocks", t("document.journalDamage.sourcePart"));
    const progressBlocks = updatedBlocks(
      list(progressRecord, "blocks", t("document.journalDamage.progressPart")),
      updates,
    );
    if (sourceBlocks.length === 0) throw new Damaged(t("document.journalDamage.noBlocks"));
    if (sourceBlocks.length !== progressBlocks.length)
      throw new Damaged(
        t("document.journalDamage.countMismatch", { source: sourceBlocks.length, progress: progressBlocks.length }),
      );
    const pictureFile = pictureFileOf(sourceRecord);
    const blocks = sourceBlocks.map((block, i) => restoredBlock(block, progressBlocks[i] ?? {}, i + 1, pictureFile));
    if (new Set(blocks.map((block) => block.id)).size !== blocks.length)
      throw new Damaged(t("document.journalDamage.duplicateIds"));
    return {
      ok: true,
      job: {
        fileName: text(progressRecord, "fileName", t("document.journalDamage.progressPart")),
        sourceLang: text(progressRecord, "sourceLang", t("document.journalDamage.progressPart")),
        targetLang: text(progressRecord, "targetLang", t("document.journalDamage.progressPart")),
        background: text(progressRecord, "background", t("document.journalDamage.progressPart")),
        lastRunConfig: runConfig(progressRecord.lastRunConfig),
        blocks,
        furniture: furnitureOf(sourceRecord),
        ...(pictureFile ? { pictureFile } : {}),
        progress: settledPercent(blocks),
      },
    };
  } catch (failure) {
    if (failure instanceof Damaged) return { ok: false, problem: failure.message };
    throw failure;
  }
}
