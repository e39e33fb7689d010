// A document workspace store journaled through a scripted host: what is
// written when, how a job comes back at start and resumes where it stood,
// and what a damaged journal does.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { JobAppend, JobWrite } from "../../../host/commands";
import { useModelStore, useSettingsStore, useTemplateStore } from "../../../state";
import { settle } from "../../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../../testing/scriptedHost";
import { createDocumentWorkspaceStore } from "../store";
import { useJournalView } from "./journalStore";
import { keepJournal, resetJournalForTests } from "./keepJournal";

vi.mock("../../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

type Written = JobWrite;

let host: ScriptedHost;
let frames: ReturnType<typeof manualFrames>;
/** The journals as the host holds them: the last whole write and the entries appended since. */
let disk: Map<string, { source: string; written: Written; updates: string[] }>;

const paragraph = (n: number) => `Paragraph ${n}.${" word".repeat(120)}`;
const document = (count: number) => Array.from({ length: count }, (_, i) => paragraph(i + 1)).join("\n\n");
const writes = () => host.argsOf("write_job") as unknown as Written[];
const appends = () => host.argsOf("append_job") as unknown as JobAppend[];
const prompts = () => host.argsOf("stream_ai_completion").map((args) => (args?.payload as { prompt: string }).prompt);

function workspace(prefix: string) {
  let next = 0;
  return createDocumentWorkspaceStore({
    frames: frames.clock,
    messageBox: () => {},
    makeId: () => `${prefix}-${++next}`,
  });
}

/** Lets the writes asked for so far run: each starts in a task after the one that asked, once a frame is painted. */
async function settleWrites() {
  for (let i = 0; i < 3; i++) await settle();
}

async function answerBlock(text: string) {
  host.emit("ai_response", text);
  host.emit("ai_done");
  await settleWrites();
}

beforeEach(async () => {
  // The writer waits for the next paint; here every frame comes at once.
  vi.stubGlobal("requestAnimationFrame", (paint: FrameRequestCallback) => {
    paint(0);
    return 0;
  });
  await resetJournalForTests();
  disk = new Map();
  host = scriptHost({
    stream_ai_completion: () => null,
    stop_ai_completion: () => null,
    detect_lang_command: () => "auto",
    write_job: (args) => {
      const written = args as unknown as Written;
      const source = written.source ?? disk.get(written.id)?.source;
      if (source === undefined) throw "the job's source is missing";
      disk.set(written.id, { source, written, updates: [] });
      return null;
    },
    append_job: (args) => {
      const { id, entries } = args as unknown as JobAppend;
      const kept = disk.get(id);
      if (kept === undefined) throw `no such job: ${id}`;
      kept.updates.push(...entries);
      return null;
    },
    list_jobs: () =>
      [...disk.values()].reverse().map(({ source, written }) => ({
        id: written.id,
        name: written.name,
        finished: written.finished,
        open: written.open,
        size: source.length + written.progress.length,
        modified: 0,
      })),
    read_job: (args) => {
      const kept = disk.get(String(args?.id));
      if (kept === undefined) throw `no such job: ${String(args?.id)}`;
      return { ...kept.written, size: 1, modified: 0, source: kept.source, updates: kept.updates };
    },
  });
  frames = manualFrames();
  useModelStore.setState({ detectedModels: [{ id: "m1", object: "model" }], currentModelId: "m1" });
  useTemplateStore.setState({
    templates: [{ id: "plain", name: "Plain", template: "T: {{text}}", isBuiltIn: false }],
    manualTemplateId: null,
  });
  useSettingsStore.setState({ ollamaEndpoint: "http://ai:1", apiKey: "", temperature: 0.3, top_p: 0.9 });
  useJournalView.setState({ notice: null, listOpen: false });
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the journal of a document job", () => {
  it("is written with its source on load, then without it after each finished block, and closed by the next load", async () => {
    const store = workspace("a");
    keepJournal(store, false);
    host.answer({ read_document_text: () => document(3) });
    await store.getState().loadDocument("/docs/contract.txt");
    await settleWrites();
    expect(writes()).toHaveLength(1);
    expect(writes()[0]).toMatchObject({ id: "a-1", name: "contract.txt", finished: false, open: true });
    expect(JSON.parse(writes()[0]!.source!).blocks).toHaveLength(3);

    await store.getState().translate();
    await settleWrites();
    // The run's configuration is written when the run starts; a block starting or streaming is not worth a write.
    expect(writes()).toHaveLength(2);
    expect(JSON.parse(writes()[1]!.progress).lastRunConfig).toMatchObject({ targetLang: "zh-Hans", model: "m1" });
    host.emit("ai_response", "第一");
    await settleWrites();
    expect(writes()).toHaveLength(2);
    await answerBlock("段译文");
    // A finished block is appended to the progress written whole, not written with all the others.
    expect(writes()).toHaveLength(2);
    expect(appends()).toHaveLength(1);
    expect(appends()[0]!.id).toBe("a-1");
    expect(appends()[0]!.entries.map((entry) => JSON.parse(entry) as unknown)).toContainEqual({
      id: "a-1",
      status: "done",
      translation: "第一段译文",
    });
    await answerBlock("第二段译文");
    await answerBlock("第三段译文");
    await settleWrites();
    // Finishing the job changes more than blocks: a whole write, after which nothing appended is kept.
    expect(writes().at(-1)).toMatchObject({ id: "a-1", finished: true, open: true });
    expect(writes().at(-1)!.source).toBeUndefined();
    expect(JSON.parse(writes().at(-1)!.progress).blocks.map((b: { translation: string }) => b.translation)).toEqual([
      "第一段译文",
      "第二段译文",
      "第三段译文",
    ]);
    expect(disk.get("a-1")?.updates).toEqual([]);

    host.answer({ read_document_text: () => "另一份文件" });
    await store.getState().loadDocument("/docs/other.txt");
    await settleWrites();
    const closing = writes().find((w) => w.id === "a-1" && !w.open);
    expect(closing).toMatchObject({ finished: true });
    expect(writes().at(-1)).toMatchObject({ id: "a-4", name: "other.txt", open: true });
    expect(disk.get("a-1")?.written.open).toBe(false);
  });

  it("comes back at start stopped where it stood, and the next press resumes at the first unfinished block", async () => {
    const before = workspace("job");
    keepJournal(before, false);
    host.answer({ read_document_text: () => document(4) });
    await before.getState().loadDocument("/docs/contract.txt");
    await settleWrites();
    await before.getState().translate();
    await settleWrites();
    await answerBlock("一译");
    await answerBlock("二译");
    host.emit("ai_response", "三的一半"); // the program ends here, mid-block
    expect(disk.get("job-1")?.updates.length).toBeGreaterThan(0);

    // The next start: a fresh page state, a fresh store, the same disk.
    await resetJournalForTests();
    host.callsOf("stream_ai_completion").length = 0;
    const after = workspace("new");
    keepJournal(after);
    await settleWrites();
    await settleWrites();
    const shown = after.getState();
    expect(shown.fileName).toBe("contract.txt");
    expect(shown.running).toBe(false);
    expect(shown.blocks.map((block) => [block.status, block.translation])).toEqual([
      ["done", "一译"],
      ["done", "二译"],
      ["pending", ""],
      ["pending", ""],
    ]);
    expect(shown.progress).toBe(50);

    const sentBefore = prompts().length;
    await after.getState().translate();
    await settleWrites();
    const sent = prompts().slice(sentBefore);
    expect(sent).toHaveLength(1);
    expect(sent[0]).toContain(paragraph(3));
    expect(sent[0]).toContain("[Previous Context]: ...二译");
  });

  it("leaves a damaged journal on disk and says why it was not opened", async () => {
    disk.set("bad", {
      source: "{torn",
      written: { id: "bad", name: "damaged.pdf", finished: false, open: true, progress: "{}" },
      updates: [],
    });
    const store = workspace("c");
    keepJournal(store);
    await settleWrites();
    await settleWrites();
    expect(store.getState().blockIds).toEqual([]);
    expect(useJournalView.getState().notice).toBe("无法打开翻译记录: damaged.pdf（原文部分不是有效的 JSON）");
    expect(disk.has("bad")).toBe(true);
    expect(writes()).toEqual([]);
  });

  it("restores nothing over a document the user loaded meanwhile, nor a job that was closed", async () => {
    const first = workspace("d");
    keepJournal(first, false);
    host.answer({ read_document_text: () => document(1) });
    await first.getState().loadDocument("/docs/a.txt");
    await settleWrites();
    first.getState().clear();
    await settleWrites();
    expect(disk.get("d-1")?.written.open).toBe(false);

    const second = workspace("e");
    keepJournal(second);
    await settleWrites();
    expect(second.getState().fileName).toBe("");
    expect(host.callsOf("read_job")).toHaveLength(0);
  });

  it("says so when a journal cannot be written, and clears that once a write succeeds", async () => {
    const store = workspace("f");
    keepJournal(store, false);
    host.answer({ write_job: () => Promise.reject("the journal is larger than 256 MiB") });
    host.answer({ read_document_text: () => document(2) });
    await store.getState().loadDocument("/docs/big.txt");
    await settleWrites();
    expect(useJournalView.getState().notice).toBe("翻译记录无法保存: the journal is larger than 256 MiB");

    host.answer({ write_job: () => null });
    store.getState().setTargetLang("en");
    await settleWrites();
    expect(useJournalView.getState().notice).toBeNull();
    // The source never reached the disk, so the next write carries it again.
    expect(writes().at(-1)?.source).toBeDefined();
  });

  it("writes whole again after an append fails, so nothing the failed one carried is lost", async () => {
    const store = workspace("g");
    keepJournal(store, false);
    host.answer({ read_document_text: () => document(3) });
    await store.getState().loadDocument("/docs/c.txt");
    await store.getState().translate();
    await settleWrites();
    host.answer({ append_job: () => Promise.reject("disk full") });
    await answerBlock("一译");
    expect(useJournalView.getState().notice).toBe("翻译记录无法保存: disk full");
    const wholeBefore = writes().length;

    host.answer({ append_job: () => null });
    await answerBlock("二译");
    expect(writes()).toHaveLength(wholeBefore + 1);
    expect(useJournalView.getState().notice).toBeNull();
    const blocks = JSON.parse(writes().at(-1)!.progress).blocks as Array<{ translation: string }>;
    expect(blocks.slice(0, 2).map((block) => block.translation)).toEqual(["一译", "二译"]);
  });
});
