// Counting words, the run's pace and the time left, and where the blocks stand.

import { describe, expect, it } from "vitest";
import type { Block, BlockStatus } from "./blocks";
import {
  NO_PACE,
  blockCounts,
  countWords,
  formatTimeLeft,
  remainingOf,
  timeLeftMs,
  withFinishedBlock,
  wordsPerMinute,
  type RunPace,
} from "./runPace";

const text = (content: string, status: BlockStatus = "pending"): Block => ({
  id: content,
  type: "text",
  content,
  translation: "",
  status,
});
const picture = (status: BlockStatus = "pending"): Block => ({
  id: `p-${status}`,
  type: "image",
  content: "data:image/png;base64,AA==",
  translation: "",
  status,
});

describe("countWords", () => {
  it.each<[string, string, number]>([
    ["nothing", "  \n ", 0],
    ["English words, punctuation aside", "The parties agree, in good faith.", 6],
    ["apostrophes and hyphens inside a word", "Don't re-sign well-known deeds", 4],
    ["numbers as words", "Article 12 of 2024", 4],
    ["each Chinese character", "本合同一式两份。", 7],
    ["each Japanese character, kana too", "データを使う", 6],
    ["Chinese and Latin mixed", "调用API接口v2", 6],
    ["Korean by its spaces", "계약 당사자는 동의한다", 3],
    ["Cyrillic words", "Договор вступает в силу", 4],
  ])("%s", (_, source, words) => {
    expect(countWords(source)).toBe(words);
  });
});

describe("the pace and the time left", () => {
  const after = (finished: ReadonlyArray<readonly [Block, number]>): RunPace =>
    finished.reduce((pace, [block, ms]) => withFinishedBlock(pace, block, ms), NO_PACE);
  // 100 words, 500 code units.
  const hundred = text("word ".repeat(100));

  it.each<[string, RunPace, number | null]>([
    ["nothing finished", NO_PACE, null],
    ["one block is not enough", after([[hundred, 60_000]]), null],
    [
      "two blocks in too short a time",
      after([
        [hundred, 1000],
        [hundred, 1000],
      ]),
      null,
    ],
    [
      "two blocks of 100 words in a minute each",
      after([
        [hundred, 60_000],
        [hundred, 60_000],
      ]),
      100,
    ],
    [
      "pictures add no words and no text time",
      after([
        [hundred, 30_000],
        [hundred, 30_000],
        [picture(), 600_000],
      ]),
      200,
    ],
    [
      "Chinese characters as words",
      after([
        [text("合同".repeat(150)), 30_000],
        [text("条款".repeat(150)), 30_000],
      ]),
      600,
    ],
  ])("words per minute: %s", (_, pace, expected) => {
    expect(wordsPerMinute(pace)).toBe(expected);
  });

  const textPace = after([
    [hundred, 30_000],
    [hundred, 30_000],
  ]);
  const bothPace = after([
    [hundred, 30_000],
    [hundred, 30_000],
    [picture(), 40_000],
    [picture(), 20_000],
  ]);
  it.each<[string, RunPace, { units: number; pictures: number }, number | null]>([
    ["nothing left", NO_PACE, { units: 0, pictures: 0 }, 0],
    ["text left at an unknown pace", NO_PACE, { units: 500, pictures: 0 }, null],
    ["2500 code units at 1000 a minute", textPace, { units: 2500, pictures: 0 }, 150_000],
    ["pictures left with no picture finished yet", textPace, { units: 500, pictures: 1 }, null],
    ["text and pictures, each at its own pace", bothPace, { units: 1000, pictures: 3 }, 60_000 + 90_000],
    [
      "pictures alone need no text pace",
      after([
        [picture(), 5000],
        [picture(), 7000],
      ]),
      { units: 0, pictures: 2 },
      12_000,
    ],
  ])("time left: %s", (_, pace, remaining, expected) => {
    expect(timeLeftMs(pace, remaining)).toBe(expected);
  });

  it("a clock that went back counts as no time", () => {
    expect(withFinishedBlock(NO_PACE, hundred, -50)).toMatchObject({
      textBlocks: 1,
      words: 100,
      units: 500,
      textMs: 0,
    });
  });

  it.each<[number, string]>([
    [0, "不到 1 分钟"],
    [59_999, "不到 1 分钟"],
    [60_000, "约 1 分钟"],
    [60_001, "约 2 分钟"],
    [59 * 60_000, "约 59 分钟"],
    [60 * 60_000, "约 1 小时"],
    [125 * 60_000 - 1, "约 2 小时 5 分钟"],
  ])("%i ms reads %s", (ms, shown) => {
    expect(formatTimeLeft(ms)).toBe(shown);
  });
});

describe("where the blocks stand", () => {
  const blocks: Block[] = [
    { ...text("a b", "done"), missingTerms: [{ src: "a", tgt: "甲" }] },
    text("c d e", "done"),
    text("f", "error"),
    text("g h", "skipped"),
    text("i j k l", "translating"),
    text("m", "pending"),
    picture("pending"),
    picture("done"),
  ];

  it("counts done, failed, skipped, missing terms and left", () => {
    expect(blockCounts(blocks)).toEqual({ done: 3, failed: 1, skipped: 1, missingTerms: 1, left: 3 });
    expect(blockCounts([])).toEqual({ done: 0, failed: 0, skipped: 0, missingTerms: 0, left: 0 });
  });

  it("leaves to do the source of the translating and pending blocks and the pending pictures", () => {
    expect(remainingOf(blocks)).toEqual({ units: 8, pictures: 1 });
  });
});
