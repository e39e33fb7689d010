// A translation's life in the text workspace, driven through its store with a
// scripted host: subscriptions, streaming, the three endings, stop and closing.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { useGlossaryStore, useModelStore, useSettingsStore } from "../../state";
import { settle } from "../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { createTextWorkspaceStore } from "./store";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
let frames: ReturnType<typeof manualFrames>;

function workspace(input = "你好世界") {
  const store = createTextWorkspaceStore({ frames: frames.clock });
  store.getState().setInput(input);
  return store;
}

/** Starts a translation and waits until the start call went out. */
async function started(store: ReturnType<typeof workspace>) {
  store.getState().translate();
  await settle();
}

beforeEach(() => {
  host = scriptHost({ stream_ai_completion: () => null, stop_ai_completion: () => null, speech_stop: () => null });
  frames = manualFrames();
  useModelStore.setState({ detectedModels: [{ id: "qwen2:latest", object: "model" }], currentModelId: "qwen2:latest" });
});

describe("starting a translation", () => {
  it("subscribes to the three events, each in force before the next, before the start call", async () => {
    await started(workspace());
    expect(host.log).toEqual([
      "listen ai_response",
      "listen ai_done",
      "listen ai_error",
      "invoke stream_ai_completion",
    ]);
  });

  it("sends the endpoint, the key as null when empty, and the payload read at the start", async () => {
    useSettingsStore.setState({ ollamaEndpoint: "http://gpu:8080", apiKey: "", temperature: 0, top_p: 0.5 });
    await started(workspace("Hello"));
    expect(host.argsOf("stream_ai_completion")).toEqual([
      {
        endpoint: "http://gpu:8080",
        apiKey: null,
        payload: {
          model: "qwen2:latest",
          prompt:
            "将以下 Any Language 文本翻译为 Simplified Chinese ，注意只需要输出翻译后的结果，不要额外解释：\n\nHello",
          stream: true,
          images: null,
          options: { temperature: 0, top_p: 0.5 },
        },
      },
    ]);
  });

  it("puts the active glossary in front of the prompt", async () => {
    useGlossaryStore.setState({
      glossaries: [{ id: "g", name: "IT", terms: [{ src: "bug", tgt: "缺陷" }] }],
      activeGlossaryId: "g",
    });
    await started(workspace("a bug"));
    const [args] = host.argsOf("stream_ai_completion");
    expect((args?.payload as { prompt: string }).prompt).toMatch(
      /^\n<glossary>\n.*\n- bug -> 缺陷\n<\/glossary>\n\n将以下/,
    );
  });

  it.each([
    ["empty input", ""],
    ["input of white space only", " \u3000\u00a0\ufeff\n"],
  ])("does nothing with %s and no image", async (_, input) => {
    const store = workspace(input);
    await started(store);
    expect(host.log).toEqual([]);
    expect(store.getState().translating).toBe(false);
  });

  it("shows the failure when the start call fails, and ends the run", async () => {
    host.answer({ stream_ai_completion: () => Promise.reject("invalid args `payload`: model is null") });
    const store = workspace();
    await started(store);
    expect(store.getState()).toMatchObject({
      translating: false,
      output: "Error: invalid args `payload`: model is null",
    });
    expect(host.listeners("ai_response") + host.listeners("ai_done") + host.listeners("ai_error")).toBe(0);
  });
});

describe("while the answer streams", () => {
  it("shows the whole text so far at most once per frame, and never holds text back at the end", async () => {
    const store = workspace();
    await started(store);
    host.emit("ai_response", "第一");
    host.emit("ai_response", "段");
    expect(store.getState().output).toBe("");
    expect(frames.pending()).toBe(1);
    frames.step();
    expect(store.getState().output).toBe("第一段");
    host.emit("ai_response", "。");
    host.emit("ai_done");
    expect(store.getState()).toMatchObject({ output: "第一段。", translating: false });
    expect(frames.pending()).toBe(0);
  });

  it("shows the whole answer again at the next piece after the output was cleared, without stopping", async () => {
    const store = workspace();
    await started(store);
    host.emit("ai_response", "Hello ");
    frames.step();
    store.getState().clearOutput();
    expect(store.getState()).toMatchObject({ output: "", translating: true });
    host.emit("ai_response", "world");
    frames.step();
    expect(store.getState().output).toBe("Hello world");
    expect(host.log).not.toContain("invoke stop_ai_completion");
  });

  it("appends a service error after what arrived, and releases the subscriptions", async () => {
    const store = workspace();
    await started(store);
    host.emit("ai_response", "部分");
    host.emit("ai_error", "HTTP 500 Internal Server Error");
    expect(store.getState()).toMatchObject({
      output: "部分\n\n[Error: HTTP 500 Internal Server Error]",
      translating: false,
    });
    expect(host.log.filter((line) => line.startsWith("unlisten"))).toHaveLength(3);
    expect(useSettingsStore.getState().history).toEqual([]);
  });
});

describe("history", () => {
  it.each<[string, string, boolean, string[], boolean]>([
    ["a finished answer", "Hello", false, ["你好"], true],
    ["an empty answer", "Hello", false, [], false],
    ["an image run with empty input", "", true, ["你好"], false],
  ])("%s: history added = %s", async (_, input, withImage, pieces, added) => {
    useModelStore.setState({ modelConfigs: { "qwen2:latest": { isVision: true } } });
    const store = workspace(input);
    if (withImage) store.setState({ image: "data:image/png;base64,AAAA" });
    await started(store);
    for (const piece of pieces) host.emit("ai_response", piece);
    host.emit("ai_done");
    expect(useSettingsStore.getState().history.map(({ src, tgt }) => ({ src, tgt }))).toEqual(
      added ? [{ src: input, tgt: pieces.join("") }] : [],
    );
  });

  it("records the input as it stood when the translation started", async () => {
    const store = workspace("first");
    await started(store);
    store.getState().setInput("typed meanwhile");
    host.emit("ai_response", "首先");
    host.emit("ai_done");
    expect(useSettingsStore.getState().history[0]).toMatchObject({ src: "first", tgt: "首先" });
  });
});

describe("stopping", () => {
  it("keeps what arrived, shows no later piece, adds no history, and tells the host", async () => {
    const store = workspace();
    await started(store);
    host.emit("ai_response", "已到");
    store.getState().translate();
    host.emit("ai_response", "迟到");
    host.emit("ai_done");
    frames.step();
    expect(store.getState()).toMatchObject({ output: "已到", translating: false });
    expect(useSettingsStore.getState().history).toEqual([]);
    expect(host.log).toEqual(expect.arrayContaining(["invoke stop_ai_completion", "invoke speech_stop"]));
  });

  it("does not start the completion when stopped while still subscribing", async () => {
    const store = workspace();
    store.getState().translate();
    store.getState().translate();
    await settle();
    expect(host.log).not.toContain("invoke stream_ai_completion");
    expect(host.listeners("ai_response") + host.listeners("ai_done") + host.listeners("ai_error")).toBe(0);
  });

  it("only logs a failed stop call", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    host.answer({ stop_ai_completion: () => Promise.reject("no task") });
    const store = workspace();
    await started(store);
    store.getState().translate();
    await settle();
    expect(store.getState().translating).toBe(false);
    expect(error).toHaveBeenCalled();
  });

  it("stops the running translation when the view goes away, and sends the stop call even when idle", async () => {
    const running = workspace();
    await started(running);
    running.getState().dispose();
    host.emit("ai_response", "late");
    frames.step();
    expect(running.getState().output).toBe("");
    expect(host.listeners("ai_response")).toBe(0);

    workspace().getState().dispose();
    expect(host.log.filter((line) => line === "invoke stop_ai_completion")).toHaveLength(2);
  });
});
