// A translation's life in the text workspace, driven through its store with a
// scripted host: subscriptions, streaming, the three endings, stop and closing.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { useGlossaryStore, useModelStore, useSettingsStore } from "../../state";
import { settle } from "../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { forgetImplicitOpeners } from "../thinking/implicitOpeners";
import { createTextWorkspaceStore } from "./store";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
let frames: ReturnType<typeof manualFrames>;

/** The page's frame after a start, drawn at once unless a test holds it. */
let painted: () => Promise<void>;

function workspace(input = "你好世界") {
  const store = createTextWorkspaceStore({ frames: frames.clock, afterPaint: () => painted() });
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
  painted = () => Promise.resolve();
  useModelStore.setState({ detectedModels: [{ id: "qwen2:latest", object: "model" }], currentModelId: "qwen2:latest" });
});

describe("starting a translation", () => {
  it("subscribes to the four events, each in force before the next, before the start call", async () => {
    await started(workspace());
    expect(host.log).toEqual([
      "listen ai_response",
      "listen ai_reasoning",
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

  it.each<[string, string, string | null, boolean, unknown]>([
    ["Ollama", "http://localhost:11434", "library", false, { reasoning_effort: "none" }],
    ["llama.cpp", "http://127.0.0.1:8080", "llamacpp", false, { chat_template_kwargs: { enable_thinking: false } }],
    ["vLLM", "http://127.0.0.1:8000/v1", "vllm", false, { chat_template_kwargs: { enable_thinking: false } }],
    ["an unknown service", "http://127.0.0.1:1234", "someone", false, undefined],
    ["Ollama, with reduce thinking off", "http://localhost:11434", "library", true, undefined],
  ])("asks %s to think less with only the fields it accepts", async (_, endpoint, owner, keep, thinking) => {
    useSettingsStore.setState({ ollamaEndpoint: endpoint });
    useModelStore.setState({
      detectedModels: [{ id: "qwen3:8b", object: "model", owned_by: owner }],
      currentModelId: "qwen3:8b",
      modelConfigs: keep ? { "qwen3:8b": { keepThinking: true } } : {},
    });
    await started(workspace("Hello"));
    const [args] = host.argsOf("stream_ai_completion");
    expect((args?.payload as { thinking?: unknown }).thinking).toEqual(thinking);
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

  it("shows the failure in words when the start call fails, and ends the run", async () => {
    useSettingsStore.setState({ ollamaEndpoint: "http://127.0.0.1:9" });
    host.answer({
      stream_ai_completion: () =>
        Promise.reject("error sending request for url (http://127.0.0.1:9/v1/chat/completions)"),
    });
    const store = workspace();
    await started(store);
    expect(store.getState()).toMatchObject({
      translating: false,
      output:
        "Error: http://127.0.0.1:9 上的 AI 服务没有应答（连接不上）。请先启动本地的 AI 服务（例如 Ollama），或在模型设置里改成正确的地址。",
    });
    expect(
      host.listeners("ai_response") +
        host.listeners("ai_reasoning") +
        host.listeners("ai_done") +
        host.listeners("ai_error"),
    ).toBe(0);
  });

  it("sends nothing without a model, whatever the shortcut does", async () => {
    useModelStore.setState({ currentModelId: null });
    const store = workspace();
    await started(store);
    expect(host.log).toEqual([]);
    expect(store.getState().translating).toBe(false);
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
    expect(host.log.filter((line) => line.startsWith("unlisten"))).toHaveLength(4);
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

  it("draws the toolbar's change, then the cleared pane, then sends the start call; a stop before sends nothing", async () => {
    let draw = () => {};
    painted = () => new Promise<void>((resolve) => (draw = resolve));
    const store = workspace();
    store.setState({ output: "旧的译文", thinking: "旧的思考" });
    await started(store);
    expect(store.getState()).toMatchObject({ translating: true, output: "旧的译文", thinking: "旧的思考" });
    draw();
    await settle();
    expect(store.getState()).toMatchObject({ translating: true, output: "", thinking: "" });
    expect(host.log).not.toContain("invoke stream_ai_completion");
    draw();
    await settle();
    expect(host.log.at(-1)).toBe("invoke stream_ai_completion");
    host.emit("ai_response", "新");
    host.emit("ai_done");
    expect(store.getState().output).toBe("新");

    // Stopped before the pane is cleared, and after it but before the request: nothing goes out either time.
    for (const drawsBeforeStop of [0, 1]) {
      host.log.length = 0;
      await started(store);
      for (let i = 0; i < drawsBeforeStop; i++) {
        draw();
        await settle();
      }
      store.getState().translate();
      draw();
      await settle();
      draw();
      await settle();
      expect(host.log).toContain("invoke stop_ai_completion");
      expect(host.log).not.toContain("invoke stream_ai_completion");
      expect(store.getState()).toMatchObject({ translating: false, output: drawsBeforeStop === 0 ? "新" : "" });
    }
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

describe("a model that thinks", () => {
  beforeEach(() => forgetImplicitOpeners());

  /** Streams `pieces` as `event`, one frame each, and returns the states seen after each frame. */
  function stream(store: ReturnType<typeof workspace>, pieces: ReadonlyArray<readonly [string, string]>) {
    return pieces.map(([event, piece]) => {
      host.emit(event, piece);
      frames.step();
      const { output, thinking, inThinking } = store.getState();
      return { output, thinking, inThinking };
    });
  }

  it.each<[string, ReadonlyArray<readonly [string, string]>]>([
    [
      "inline tags cut across pieces",
      [
        ["ai_response", "<thi"],
        ["ai_response", "nk>chat = cat</th"],
        ["ai_response", "ink>\n\nLe "],
        ["ai_response", "chat"],
      ],
    ],
    [
      "reasoning_content apart from the content",
      [
        ["ai_reasoning", "chat = "],
        ["ai_reasoning", "cat"],
        ["ai_response", "Le "],
        ["ai_response", "chat"],
      ],
    ],
  ])(
    "%s: thinking is shown apart, and only the answer is output, copied and kept in the history",
    async (_, pieces) => {
      const store = workspace("猫");
      await started(store);
      const seen = stream(store, pieces);
      expect(seen[1]).toMatchObject({ inThinking: true, output: "" });
      for (const state of seen) {
        expect("Le chat".startsWith(state.output)).toBe(true);
        expect("chat = cat".startsWith(state.thinking)).toBe(true);
      }
      expect(seen.at(-1)).toEqual({ output: "Le chat", thinking: "chat = cat", inThinking: false });
      host.emit("ai_done");
      expect(store.getState()).toMatchObject({ output: "Le chat", thinkingOpen: false, translating: false });
      expect(useSettingsStore.getState().history[0]).toMatchObject({ src: "猫", tgt: "Le chat" });
      const write = vi.fn(() => Promise.resolve());
      Object.defineProperty(navigator, "clipboard", { value: { writeText: write }, configurable: true });
      await store.getState().copyOutput();
      expect(write).toHaveBeenCalledWith("Le chat");
    },
  );

  it("after a lone closing tag, reads the same model's next answer as thinking until its closing tag", async () => {
    const store = workspace("猫");
    await started(store);
    stream(store, [
      ["ai_response", "chat = cat"],
      ["ai_response", "</think>Le chat"],
    ]);
    host.emit("ai_done");
    expect(store.getState()).toMatchObject({ output: "Le chat", thinking: "chat = cat" });
    await started(store);
    const [first] = stream(store, [["ai_response", "encore"]]);
    expect(first).toEqual({ output: "", thinking: "encore", inThinking: true });
  });

  it("ends the thinking state when the run fails or is stopped", async () => {
    const store = workspace();
    await started(store);
    stream(store, [["ai_reasoning", "hmm"]]);
    expect(store.getState().inThinking).toBe(true);
    store.getState().translate();
    expect(store.getState()).toMatchObject({ inThinking: false, translating: false, output: "" });
  });
});

describe("a text longer than the model's context", () => {
  const long = "字".repeat(3000);

  it("is held back with a warning, from the context the service told, else the default", async () => {
    const store = workspace(long);
    await started(store);
    expect(host.callsOf("stream_ai_completion")).toEqual([]);
    expect(store.getState().longInput).toMatchObject({ contextTokens: 4096 });
    expect(store.getState().longInput?.tokens).toBeGreaterThan(6000);

    useModelStore.setState({ detectedModels: [{ id: "qwen2:latest", object: "model", context_length: 32768 }] });
    store.getState().dismissLongInput();
    await started(store);
    expect(store.getState().longInput).toBeNull();
    expect(host.callsOf("stream_ai_completion")).toHaveLength(1);
  });

  it("goes out whole when the user says so", async () => {
    const store = workspace(long);
    await started(store);
    store.getState().translateAnyway();
    await settle();
    expect(host.callsOf("stream_ai_completion")).toHaveLength(1);
    expect(store.getState()).toMatchObject({ longInput: null, translating: true });
  });

  it("goes to the document workspace block by block when the user says so", async () => {
    const { useShellStore } = await import("../../shell/store");
    const { takeHandedText } = await import("../document/handoff");
    const store = workspace(long);
    await started(store);
    store.getState().translateInBlocks();
    expect(useShellStore.getState().activeTab).toBe("doc");
    expect(takeHandedText()).toEqual({ name: "长文本.txt", text: long });
    expect(host.callsOf("stream_ai_completion")).toEqual([]);
  });

  it("counts a Latin text at about four characters a token, a CJK one at one a character", async () => {
    const latin = workspace("word ".repeat(1000));
    await started(latin);
    expect(latin.getState().longInput).toBeNull();
    const cjk = workspace("字".repeat(5000));
    await started(cjk);
    expect(cjk.getState().longInput).not.toBeNull();
  });
});
