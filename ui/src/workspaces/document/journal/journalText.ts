// A document job as its journal holds it, and back. Two texts: the source
// (the blocks as the document was cut, with their page references or, in
// journals of older versions, page pictures; the pages and size of the file
// the pages are drawn from, never its path, which only the user's choice
// gives; and the page furniture left out of the blocks; journals written
// before it have none), which stays
// the same for the job's whole life and is written once, and the progress
// (each block's translation and status, the languages, the background and the
// configuration of the last full run), written after each finished block.
// Reading checks everything, so a damaged or foreign journal comes back as a
// problem to show, never as a half-made job. Pure.

import type { PageFurniture } from "../../../host/commands";
import type { JobWrite } from "../../../host/journal";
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

export function progressText(state: JournaledState): string {
  const head = JSON.stringify({
    version: JOURNAL_VERSION,
    fileName: state.fileName,
    sourceLang: state.sourceLang,
    targetLang: state.targetLang,
    background: state.background,
    lastRunConfig: state.lastRunConfig,
  });
  // The blocks go last: the head's closing brace gives way to them.
  return `${head.slice(0, -1)},"blocks":[${state.blocks.map(progressEntry).join(",")}]}`;
}

/** What the host is asked to write for the job shown in `state`; null when there is no job. */
export function journalWrite(state: JournaledState, open: boolean, withSource: boolean): JobWrite | null {
  const id = jobIdOf(state.blocks);
  if (id === null) return null;
  return {
    id,
    name: state.fileName,
    finished: isFinished(state.blocks),
    open,
    progress: progressText(state),
    ...(withSource ? { source: sourceText(state.blocks, state.furniture, state.pictureFile) } : {}),
  };
}

class Damaged extends Error {}

function parse(text: string, what: string): Record<string, unknown> {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Damaged(`${what}不是有效的 JSON`);
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Damaged(`${what}不是一个对象`);
  const record = value as Record<string, unknown>;
  if (record.version !== JOURNAL_VERSION) throw new Damaged(`${what}的版本不受支持: ${JSON.stringify(record.version)}`);
  return record;
}

function text(record: Record<string, unknown>, key: string, where: string): string {
  const value = record[key];
  if (typeof value !== "string") throw new Damaged(`${where}缺少文本字段 ${key}`);
  return value;
}

function nullableText(record: Record<string, unknown>, key: string, where: string): string | null {
  return record[key] === null ? null : text(record, key, where);
}

function list(record: Record<string, unknown>, key: string, where: string): Record<string, unknown>[] {
  const value = record[key];
  if (!Array.isArray(value) || !value.every((item) => typeof item === "object" && item !== null))
    throw new Damaged(`${where}缺少列表 ${key}`);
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
  if (pairs.length === 0 || !valid) throw new Damaged(`${where}缺少的术语已损坏`);
  return (pairs as TermPair[]).map(({ src, tgt }) => ({ src, tgt }));
}

function runConfig(value: unknown): RunConfig | null {
  if (value === null) return null;
  if (typeof value !== "object" || Array.isArray(value)) throw new Damaged("运行配置已损坏");
  const record = value as Record<string, unknown>;
  return {
    targetLang: text(record, "targetLang", "运行配置"),
    model: nullableText(record, "model", "运行配置"),
    template: nullableText(record, "template", "运行配置"),
    glossary: nullableText(record, "glossary", "运行配置"),
    background: text(record, "background", "运行配置"),
  };
}

function restoredBlock(
  source: Record<string, unknown>,
  progress: Record<string, unknown>,
  n: number,
  pictureFile: PictureFile | null,
): Block {
  const where = `第 ${n} 段`;
  const id = text(source, "id", where);
  if (!JOB_ID.test(id)) throw new Damaged(`${where}的编号无效`);
  if (text(progress, "id", where) !== id) throw new Damaged(`${where}的译文与原文对不上`);
  const type = source.type;
  if (type !== "text" && type !== "image") throw new Damaged(`${where}的类型无效`);
  const content = text(source, "content", where);
  // A picture is shown as an <img>: nothing but the reader's own PNG data goes
  // there, or a page of the document's file.
  if (type === "image" && !isInlinePicture(content)) {
    const page = referencedPage(content);
    if (page === null || pictureFile === null || page > pictureFile.pages) throw new Damaged(`${where}的图片无效`);
  }
  const status = text(progress, "status", where);
  if (!STATUSES.includes(status)) throw new Damaged(`${where}的状态无效: ${status}`);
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
  const lines = list(source, "furniture", "原文部分");
  return lines.map((line, i) => {
    const where = `页眉页脚第 ${i + 1} 行`;
    const page = line.page;
    if (typeof page !== "number" || !Number.isInteger(page) || page < 1) throw new Damaged(`${where}的页码无效`);
    return { page, text: text(line, "text", where) };
  });
}

/** The file the pages are drawn from, without a path: only the user's choice gives one. */
function pictureFileOf(source: Record<string, unknown>): PictureFile | null {
  const value = source.pictureFile;
  if (value === undefined) return null;
  const record = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  const count = (n: unknown, least: number) => typeof n === "number" && Number.isSafeInteger(n) && n >= least;
  if (!count(record.pages, 1) || !count(record.bytes, 0)) throw new Damaged("原文件的页数或大小无效");
  return { path: null, pages: record.pages as number, bytes: record.bytes as number };
}

/** The job a journal holds, stopped, or why it cannot be opened. */
export function readJournal(source: string, progress: string): JournalReading {
  try {
    const sourceRecord = parse(source, "原文部分");
    const progressRecord = parse(progress, "进度部分");
    const sourceBlocks = list(sourceRecord, "blocks", "原文部分");
    const progressBlocks = list(progressRecord, "blocks", "进度部分");
    if (sourceBlocks.length === 0) throw new Damaged("原文部分没有任何段落");
    if (sourceBlocks.length !== progressBlocks.length)
      throw new Damaged(`原文有 ${sourceBlocks.length} 段，进度却记了 ${progressBlocks.length} 段`);
    const pictureFile = pictureFileOf(sourceRecord);
    const blocks = sourceBlocks.map((block, i) => restoredBlock(block, progressBlocks[i] ?? {}, i + 1, pictureFile));
    if (new Set(blocks.map((block) => block.id)).size !== blocks.length) throw new Damaged("段落编号有重复");
    return {
      ok: true,
      job: {
        fileName: text(progressRecord, "fileName", "进度部分"),
        sourceLang: text(progressRecord, "sourceLang", "进度部分"),
        targetLang: text(progressRecord, "targetLang", "进度部分"),
        background: text(progressRecord, "background", "进度部分"),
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
