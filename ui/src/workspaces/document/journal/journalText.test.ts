// A job written to its journal and read back: what comes back, and every way
// a damaged journal is refused with a reason instead of a half-made job.

import { describe, expect, it } from "vitest";
import type { Block } from "../blocks";
import { isFinished, journalWrite, progressText, readJournal, type JournaledState } from "./journalText";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const CONFIG = { targetLang: "en", model: "m1", template: null, glossary: "g1", background: "合同" };

const MISSED = [{ src: "段", tgt: "paragraph" }];
const blocks: Block[] = [
  { id: "a-1", type: "text", content: "第一段", translation: "First.", status: "done", missingTerms: MISSED },
  { id: "a-2", type: "image", content: PNG, translation: "Picture text.", status: "done", thinking: "hmm" },
  { id: "a-3", type: "text", content: "第三段", translation: "Thi", status: "translating", inThinking: true },
  { id: "a-4", type: "text", content: "第四段", translation: "", status: "error", error: "服务没有应答" },
  { id: "a-5", type: "text", content: "第五段", translation: "", status: "skipped" },
  { id: "a-6", type: "text", content: "第六段", translation: "", status: "pending" },
];
const state: JournaledState = {
  fileName: "合同.pdf",
  sourceLang: "zh-Hans",
  targetLang: "en",
  background: "合同",
  lastRunConfig: CONFIG,
  blocks,
  pictureFile: null,
  furniture: [
    { page: 1, text: "合同 第一章" },
    { page: 2, text: "2" },
  ],
};

function written(from: JournaledState = state) {
  const job = journalWrite(from, true, true)?.whole;
  if (job?.source === undefined) throw new Error("no journal");
  return { source: job.source, progress: job.progress };
}

describe("a job's journal", () => {
  it("gives back the document, its translations and the run's configuration, stopped at the block cut short", () => {
    const { source, progress } = written();
    const reading = readJournal(source, progress);
    expect(reading).toEqual({
      ok: true,
      job: {
        fileName: "合同.pdf",
        sourceLang: "zh-Hans",
        targetLang: "en",
        background: "合同",
        lastRunConfig: CONFIG,
        blocks: [
          { id: "a-1", type: "text", content: "第一段", translation: "First.", status: "done", missingTerms: MISSED },
          { id: "a-2", type: "image", content: PNG, translation: "Picture text.", status: "done" },
          // Cut short when the program ended: translated again by the next press.
          { id: "a-3", type: "text", content: "第三段", translation: "", status: "pending" },
          { id: "a-4", type: "text", content: "第四段", translation: "", status: "error", error: "服务没有应答" },
          { id: "a-5", type: "text", content: "第五段", translation: "", status: "skipped" },
          { id: "a-6", type: "text", content: "第六段", translation: "", status: "pending" },
        ],
        furniture: [
          { page: 1, text: "合同 第一章" },
          { page: 2, text: "2" },
        ],
        progress: 50,
      },
    });
  });

  it("is named by the first block, says whether the job is finished, and carries its source only when asked", () => {
    expect(journalWrite(state, false, false)?.whole).toEqual({
      id: "a-1",
      name: "合同.pdf",
      finished: false,
      open: false,
      progress: written().progress,
    });
    const done = blocks.map((block): Block => ({ ...block, status: block.id === "a-5" ? "skipped" : "done" }));
    expect(journalWrite({ ...state, blocks: done }, true, false)?.whole?.finished).toBe(true);
    expect(isFinished([])).toBe(false);
    expect(journalWrite({ ...state, blocks: [] }, true, true)).toBeNull();
    // An id the host would refuse names no journal.
    expect(journalWrite({ ...state, blocks: [{ ...blocks[0]!, id: "../x" }] }, true, true)).toBeNull();
  });

  const { source, progress } = written();
  type SourceValue = { version: unknown; blocks: Record<string, unknown>[]; furniture?: unknown };
  const sourceOf = (change: (value: SourceValue) => void) => {
    const value = JSON.parse(source) as SourceValue;
    change(value);
    return JSON.stringify(value);
  };
  const progressOf = (change: (value: Record<string, unknown> & { blocks: Record<string, unknown>[] }) => void) => {
    const value = JSON.parse(progress) as Record<string, unknown> & { blocks: Record<string, unknown>[] };
    change(value);
    return JSON.stringify(value);
  };

  it.each([
    ["a torn source", source.slice(0, source.length / 2), progress, "原文部分不是有效的 JSON"],
    ["a progress that is a list", source, "[1]", "进度部分不是一个对象"],
    ["a newer version", sourceOf((v) => (v.version = 2)), progress, "原文部分的版本不受支持: 2"],
    ["no version", source, progressOf((v) => delete v.version), "进度部分的版本不受支持: undefined"],
    ["no blocks", sourceOf((v) => (v.blocks = [])), progress, "原文部分没有任何段落"],
    ["a block too few", source, progressOf((v) => v.blocks.pop()), "原文有 6 段，进度却记了 5 段"],
    ["blocks out of order", source, progressOf((v) => v.blocks.reverse()), "第 1 段的译文与原文对不上"],
    ["an unknown status", source, progressOf((v) => (v.blocks[1]!.status = "lost")), "第 2 段的状态无效: lost"],
    [
      "a translation that is no text",
      source,
      progressOf((v) => (v.blocks[0]!.translation = 5)),
      "第 1 段缺少文本字段 translation",
    ],
    [
      "a picture from elsewhere",
      sourceOf((v) => (v.blocks[1]!.content = "https://x/y.png")),
      progress,
      "第 2 段的图片无效",
    ],
    ["an unknown block type", sourceOf((v) => (v.blocks[0]!.type = "table")), progress, "第 1 段的类型无效"],
    ["an id that names a path", sourceOf((v) => (v.blocks[0]!.id = "../a")), progress, "第 1 段的编号无效"],
    ["no file name", source, progressOf((v) => delete v.fileName), "进度部分缺少文本字段 fileName"],
    [
      "a damaged run configuration",
      source,
      progressOf((v) => (v.lastRunConfig = { targetLang: "en" })),
      "运行配置缺少文本字段 model",
    ],
    ["no run configuration at all", source, progressOf((v) => delete v.lastRunConfig), "运行配置已损坏"],
    ...[[], "段", [{ src: "段" }], [null]].map((missing) => [
      `missing terms written as ${JSON.stringify(missing)}`,
      source,
      progressOf((v) => (v.blocks[0]!.missingTerms = missing)),
      "第 1 段缺少的术语已损坏",
    ]),
    ["page furniture that is no list", sourceOf((v) => (v.furniture = "2")), progress, "原文部分缺少列表 furniture"],
    [
      "a furniture line on page 0",
      sourceOf((v) => (v.furniture = [{ page: 0, text: "0" }])),
      progress,
      "页眉页脚第 1 行的页码无效",
    ],
    [
      "a furniture line without text",
      sourceOf((v) => (v.furniture = [{ page: 1 }, { page: 2, text: null }])),
      progress,
      "页眉页脚第 1 行缺少文本字段 text",
    ],
  ])("refuses %s with its reason", (_, sourceText, progressText, problem) => {
    expect(readJournal(sourceText, progressText)).toEqual({ ok: false, problem });
  });

  it("reads a journal written before blocks kept their missing terms, and keeps the mark of done blocks only", () => {
    const before = progressOf((v) => v.blocks.forEach((block) => delete block.missingTerms));
    expect(progress).toContain('"missingTerms":[{"src":"段","tgt":"paragraph"}]');
    expect(before).not.toContain("missingTerms");
    const reading = readJournal(source, before);
    expect(reading.ok && reading.job.blocks.map((block) => block.missingTerms)).toEqual(Array(6).fill(undefined));
    // A block cut short while translating was checked against an older answer.
    const cutShort = progressOf((v) => (v.blocks[2]!.missingTerms = MISSED));
    const again = readJournal(source, cutShort);
    expect(again.ok && again.job.blocks[2]).toEqual({
      id: "a-3",
      type: "text",
      content: "第三段",
      translation: "",
      status: "pending",
    });
  });

  it("refuses two blocks with one id", () => {
    const twice = sourceOf((v) => (v.blocks[1]!.id = "a-1"));
    const twiceProgress = progressOf((v) => (v.blocks[1]!.id = "a-1"));
    expect(readJournal(twice, twiceProgress)).toEqual({ ok: false, problem: "段落编号有重复" });
  });

  it("reads a journal written before the page furniture was kept as one with none, and writes none when there is none", () => {
    const before = sourceOf((v) => delete v.furniture);
    const reading = readJournal(before, progress);
    expect(reading.ok && reading.job.furniture).toEqual([]);
    expect(JSON.parse(written({ ...state, furniture: [] }).source)).not.toHaveProperty("furniture");
  });

  it("gives back a job that was never run, with no configuration", () => {
    const fresh = { ...state, lastRunConfig: null, blocks: [{ ...blocks[5]! }] };
    const reading = readJournal(written(fresh).source, written(fresh).progress);
    expect(reading.ok && reading.job.lastRunConfig).toBeNull();
    expect(reading.ok && reading.job.progress).toBe(0);
  });

  it("writes the progress a run changes block by block as the whole state serialised at once would", () => {
    // The progress as one JSON value, built from the state as it is now.
    const whole = (from: JournaledState) =>
      JSON.stringify({
        version: 1,
        fileName: from.fileName,
        sourceLang: from.sourceLang,
        targetLang: from.targetLang,
        background: from.background,
        lastRunConfig: from.lastRunConfig,
        blocks: from.blocks.map(({ id, status, translation, error, missingTerms }) => ({
          id,
          status,
          translation,
          ...(error ? { error } : {}),
          ...(missingTerms ? { missingTerms } : {}),
        })),
      });
    expect(progressText(state)).toBe(whole(state));
    // A later write of the same blocks, with one replaced and the settings changed: no entry is stale.
    const changed: JournaledState = {
      ...state,
      fileName: '引号"与\\反斜杠.txt',
      lastRunConfig: null,
      blocks: blocks.map((block) =>
        block.id === "a-3" ? { ...block, status: "done", translation: 'Third, with "quotes"\n' } : block,
      ),
    };
    expect(progressText(changed)).toBe(whole(changed));
    expect(progressText(state)).toBe(whole(state));
    expect(progressText({ ...state, blocks: [] })).toBe(whole({ ...state, blocks: [] }));
  });

  it("appends the blocks that changed, and writes whole when more changed than blocks or the appended outgrow it", () => {
    const first = journalWrite(state, true, true)!;
    expect(first.whole?.source).toBeDefined();
    const last = first.written;
    expect(journalWrite(state, true, false, last)).toBeNull();

    const sixthDone = blocks.map((block): Block =>
      block.id === "a-6" ? { ...block, status: "done", translation: "Six." } : block,
    );
    const append = journalWrite({ ...state, blocks: sixthDone }, true, false, last);
    expect(append?.append).toEqual({ id: "a-1", entries: ['{"id":"a-6","status":"done","translation":"Six."}'] });
    const reading = readJournal(first.whole!.source!, first.whole!.progress, append!.append!.entries);
    expect(reading.ok && reading.job.blocks[5]).toMatchObject({ status: "done", translation: "Six." });

    // The languages, the open mark or the finish of the job are not in the entries: the progress is written whole.
    expect(journalWrite({ ...state, targetLang: "fr", blocks: sixthDone }, true, false, last)?.whole).toBeDefined();
    expect(journalWrite({ ...state, blocks: sixthDone }, false, false, last)?.whole).toBeDefined();
    // Entries past the size of the progress written whole: written whole instead, and appended to from there.
    const long = blocks.map((block): Block => ({ ...block, translation: "x".repeat(200) }));
    const compacted = journalWrite({ ...state, blocks: long }, true, false, last);
    expect(compacted?.whole?.source).toBeUndefined();
    expect(compacted?.written).toMatchObject({ appendedLength: 0, wholeLength: compacted!.whole!.progress.length });
  });

  it("reads the entries appended after the progress in order, and refuses one that names no block", () => {
    const later = (id: string, translation: string) => JSON.stringify({ id, status: "done", translation });
    const reading = readJournal(source, progress, [later("a-6", "old"), later("a-3", "Three."), later("a-6", "Six.")]);
    expect(reading.ok && reading.job.blocks.map((block) => block.translation)).toEqual([
      "First.",
      "Picture text.",
      "Three.",
      "",
      "",
      "Six.",
    ]);
    expect(reading.ok && reading.job.progress).toBe(83);
    expect(readJournal(source, progress, [later("a-9", "?")])).toEqual({
      ok: false,
      problem: "后来追加的进度第 1 条找不到对应的原文段落",
    });
    expect(readJournal(source, progress, [later("a-1", "ok"), "{torn"])).toEqual({
      ok: false,
      problem: "后来追加的进度第 2 条不是有效的 JSON",
    });
    const lost = JSON.stringify({ id: "a-2", status: "lost", translation: "" });
    expect(readJournal(source, progress, [lost])).toEqual({ ok: false, problem: "第 2 段的状态无效: lost" });
  });
});
