// How far a document has come and how fast the current run goes: the blocks
// done, failed, missing terms and left, the source words per minute, and the
// time still needed at that pace. Words are the source's: a Chinese or
// Japanese character counts as one word, as these languages write no spaces
// to count by. The time left goes by the length of the source still to do
// (counting the words of a whole document would hold the page up for half a
// second at 5 MB). Page pictures have no words to count, so their own time
// per picture is kept apart. Pure: the caller measures the time and passes it in.

import { t } from "../../i18n";
import type { Block } from "./blocks";

/** A run's finished blocks, as sums: text blocks by their words, pictures by their count. */
export interface RunPace {
  readonly textBlocks: number;
  readonly words: number;
  /** The length of their sources, in code units. */
  readonly units: number;
  readonly textMs: number;
  readonly pictures: number;
  readonly pictureMs: number;
}

export const NO_PACE: RunPace = { textBlocks: 0, words: 0, units: 0, textMs: 0, pictures: 0, pictureMs: 0 };

/** Nothing is said about a kind of block before this many of it are finished and this long was measured. */
export const MIN_FINISHED = 2;
export const MIN_MEASURED_MS = 5000;

const CHARACTER_WORD = /[\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}]/gu;
// Letters, digits and marks in a row, joined by an apostrophe or hyphen: "don't", "well-known".
const SPACED_WORD = /[\p{L}\p{N}\p{M}]+(?:['’-][\p{L}\p{N}\p{M}]+)*/gu;

/** A text's words: each Chinese or Japanese character, and each run of other letters or digits. */
export function countWords(text: string): number {
  const characters = text.match(CHARACTER_WORD)?.length ?? 0;
  const rest = text.replace(CHARACTER_WORD, " ");
  return characters + (rest.match(SPACED_WORD)?.length ?? 0);
}

/** The pace after one more block finished, `ms` after it started. */
export function withFinishedBlock(pace: RunPace, block: Block, ms: number): RunPace {
  const spent = Math.max(0, ms);
  return block.type === "image"
    ? { ...pace, pictures: pace.pictures + 1, pictureMs: pace.pictureMs + spent }
    : {
        ...pace,
        textBlocks: pace.textBlocks + 1,
        words: pace.words + countWords(block.content),
        units: pace.units + block.content.length,
        textMs: pace.textMs + spent,
      };
}

const known = (finished: number, ms: number) => finished >= MIN_FINISHED && ms >= MIN_MEASURED_MS;

/** Source words per minute, whole; null until enough text blocks are finished. */
export function wordsPerMinute(pace: RunPace): number | null {
  return known(pace.textBlocks, pace.textMs) ? Math.round((pace.words / pace.textMs) * 60_000) : null;
}

/** What a run still has to translate. */
export interface Remaining {
  /** The length of the text blocks' sources, in code units. */
  readonly units: number;
  readonly pictures: number;
}

/** The time the remaining blocks need at the run's pace; null while a kind that remains has no known pace. */
export function timeLeftMs(pace: RunPace, remaining: Remaining): number | null {
  let ms = 0;
  if (remaining.units > 0) {
    if (!known(pace.textBlocks, pace.textMs) || pace.units === 0) return null;
    ms += (remaining.units * pace.textMs) / pace.units;
  }
  if (remaining.pictures > 0) {
    if (!known(pace.pictures, pace.pictureMs)) return null;
    ms += (remaining.pictures * pace.pictureMs) / pace.pictures;
  }
  return Math.round(ms);
}

/** "不到 1 分钟", "约 N 分钟", "约 H 小时 M 分钟": minutes rounded up, as an estimate should not promise early. */
export function formatTimeLeft(ms: number): string {
  if (ms < 60_000) return t("document.pace.lessThanAMinute");
  const minutes = Math.ceil(ms / 60_000);
  if (minutes < 60) return t("document.pace.aboutMinutes", { minutes });
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0
    ? t("document.pace.aboutHours", { hours })
    : t("document.pace.aboutHoursMinutes", { hours, minutes: rest });
}

/** Where the document's blocks stand: done (missingTerms among them), failed, skipped and left. */
export interface BlockCounts {
  readonly done: number;
  readonly failed: number;
  readonly skipped: number;
  readonly missingTerms: number;
  readonly left: number;
}

export function blockCounts(blocks: readonly Block[]): BlockCounts {
  let done = 0;
  let failed = 0;
  let skipped = 0;
  let missingTerms = 0;
  for (const block of blocks) {
    if (block.status === "done") done += 1;
    else if (block.status === "error") failed += 1;
    else if (block.status === "skipped") skipped += 1;
    if (block.missingTerms !== undefined) missingTerms += 1;
  }
  return { done, failed, skipped, missingTerms, left: blocks.length - done - failed - skipped };
}

/** The source length and pictures of the blocks still to translate (pending, or the one translating now). */
export function remainingOf(blocks: readonly Block[]): Remaining {
  let units = 0;
  let pictures = 0;
  for (const block of blocks) {
    if (block.status !== "pending" && block.status !== "translating") continue;
    if (block.type === "image") pictures += 1;
    else units += block.content.length;
  }
  return { units, pictures };
}
