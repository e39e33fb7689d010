// The host's one completion shared by the two workspaces: neither starts over
// the other's translation in silence; the user is asked, and a pause keeps
// what arrived and lets the paused run continue later.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { useModelStore, useSettingsStore } from "../state";
import { settle } from "../testing/promises";
import { manualFrames, paintedAtOnce, scriptHost, type ScriptedHost } from "../testing/scriptedHost";
import { useCompletionSlot } from "./completionSlot";
import { RESUME_LOG } from "./document/actions";
import { createDocumentWorkspaceStore } from "./document/store";
import { createTextWorkspaceStore } from "./text/store";

vi.mock("../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
const paragraph = (n: number) => `Paragraph ${n}.${" word".repeat(120)}`;
const streams = () => host.log.filter((line) => /(stream|stop)_ai_completion$/.test(line));

async function workspaces() {
  const frames = manualFrames().clock;
  let next = 0;
  const text = createTextWorkspaceStore({ frames, messageBox: () => {}, afterPaint: paintedAtOnce });
  const document = createDocumentWorkspaceStore({ frames, messageBox: () => {}, makeId: () => `b${++next}` });
  await document.getState().loadText("a.txt", [1, 2, 3].map(paragraph).join("\n\n"));
  text.getState().setInput("Hello");
  return { text, document };
}

beforeEach(() => {
  host = scriptHost({
    stream_ai_completion: () => null,
    stop_ai_completion: () => null,
    detect_lang_command: () => "auto",
  });
  useModelStore.setState({ detectedModels: [{ id: "m1", object: "model" }], currentModelId: "m1", serviceConfigs: {} });
  vi.spyOn(console, "info").mockImplementation(() => {});
});

describe("one completion for two workspaces", () => {
  it("asks before a text translation pauses a document run, which continues later where it stopped", async () => {
    const { text, document } = await workspaces();
    void document.getState().translate();
    await settle();
    host.emit("ai_response", "第一段");
    host.emit("ai_done");
    await settle();
    expect(useCompletionSlot.getState().holder?.owner).toBe("document");

    text.getState().translate();
    await settle();
    expect(text.getState()).toMatchObject({ askingToPause: true, translating: false });
    text.getState().dismissPause();
    expect(streams()).toEqual(["invoke stream_ai_completion", "invoke stream_ai_completion"]);

    text.getState().translate();
    await text.getState().pauseOtherAndTranslate();
    await settle();
    // The document's completion is stopped in the host before the text's starts.
    expect(streams().slice(2)).toEqual(["invoke stop_ai_completion", "invoke stream_ai_completion"]);
    expect(document.getState().running).toBe(false);
    expect(document.getState().blocks.map((b) => b.status)).toEqual(["done", "translating", "pending"]);
    expect(text.getState()).toMatchObject({ askingToPause: false, translating: true });
    expect(useCompletionSlot.getState().holder?.owner).toBe("text");

    host.emit("ai_response", "你好");
    host.emit("ai_done");
    await settle();
    expect(text.getState().output).toBe("你好");
    expect(useCompletionSlot.getState().holder).toBeNull();

    // Nothing holds the completion now: the document continues without a question, at block 2.
    void document.getState().translate();
    await settle();
    expect(console.info).toHaveBeenLastCalledWith(RESUME_LOG);
    expect(document.getState().askingToPause).toBe(false);
    expect(document.getState().blocks.map((b) => b.status)).toEqual(["done", "translating", "pending"]);
    expect(useCompletionSlot.getState().holder?.owner).toBe("document");
  });

  it("asks before a document run stops a text translation, whose answer so far stays", async () => {
    const { text, document } = await workspaces();
    text.getState().translate();
    await settle();
    host.emit("ai_response", "部分");
    await settle();

    await document.getState().translate();
    expect(document.getState()).toMatchObject({ askingToPause: true, running: false });
    await document.getState().pauseOtherAndTranslate();
    await settle();
    expect(text.getState()).toMatchObject({ translating: false, output: "部分" });
    expect(document.getState().running).toBe(true);
    expect(streams()).toEqual([
      "invoke stream_ai_completion",
      "invoke stop_ai_completion",
      "invoke stream_ai_completion",
    ]);
    // Later events belong to the document alone.
    host.emit("ai_response", "第一段");
    await settle();
    expect(text.getState().output).toBe("部分");
  });

  it("gives the slot back however a run ends: done, failed, stopped, cleared", async () => {
    const { text, document } = await workspaces();
    const holder = () => useCompletionSlot.getState().holder?.owner ?? null;
    text.getState().translate();
    await settle();
    host.emit("ai_error", "boom");
    await settle();
    expect(holder()).toBeNull();

    text.getState().translate();
    await settle();
    text.getState().translate();
    expect(holder()).toBeNull();

    void document.getState().translate();
    await settle();
    expect(holder()).toBe("document");
    document.getState().clear();
    expect(holder()).toBeNull();
  });
});

describe("a document run with parallel requests", () => {
  const pooledCalls = () => host.log.filter((line) => /pooled_completions?$|(stream|stop)_ai_completion$/.test(line));

  it("is paused by a text translation through the pool's stop, and the text then has the single completion", async () => {
    host.answer({ start_pooled_completion: () => null, stop_pooled_completions: () => 3 });
    useModelStore.getState().setParallelRequests(useSettingsStore.getState().ollamaEndpoint, 3);
    const { text, document } = await workspaces();
    void document.getState().translate();
    await settle();
    expect(pooledCalls()).toEqual(Array(3).fill("invoke start_pooled_completion"));

    text.getState().translate();
    await text.getState().pauseOtherAndTranslate();
    await settle();
    expect(pooledCalls().slice(3)).toEqual(["invoke stop_pooled_completions", "invoke stream_ai_completion"]);
    expect(document.getState().running).toBe(false);
    expect(document.getState().blocks.map((block) => block.status)).toEqual(Array(3).fill("translating"));
  });
});
