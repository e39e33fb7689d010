// The run over the blocks on its own: blocks in memory, a scripted host and
// frames stepped by hand.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { settle } from "../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { applyBlockPatch, createBlockRun, type BlockRun } from "./blockRun";
import type { Block, BlockStatus } from "./blocks";
import type { BlockRequestSettings } from "./prompts";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const REQUEST: BlockRequestSettings = {
  activeTemplate: undefined,
  terms: [],
  model: "m1",
  endpoint: "http://ai:1",
  apiKey: null,
  temperature: 0.3,
  top_p: 0.9,
  sourceLang: "en",
  targetLang: "zh-Hans",
  background: "",
};

let host: ScriptedHost;
let frames: ReturnType<typeof manualFrames>;
let blocks: Block[];
let events: string[];

const block = (n: number, status: BlockStatus = "pending", translation = ""): Block => ({
  id: `b${n}`,
  type: "text",
  content: `text ${n}`,
  translation,
  status,
});

function run(resume = false): BlockRun {
  const thisRun = createBlockRun(
    resume,
    REQUEST,
    {
      blocks: () => blocks,
      patchBlock: (id, patch) => {
        blocks = blocks.map((b) => (b.id === id ? applyBlockPatch(b, patch) : b));
      },
      blockStarted: (started, progress) => events.push(`start ${started.id} ${progress}%`),
      ended: (completed) => events.push(completed ? "ended completed" : "ended"),
    },
    frames.clock,
  );
  thisRun.start();
  return thisRun;
}

const prompts = () => host.argsOf("stream_ai_completion").map((args) => (args?.payload as { prompt: string }).prompt);
const shown = () => blocks.map((b) => [b.status, b.translation]);

async function answer(...pieces: string[]) {
  await settle();
  for (const piece of pieces) host.emit("ai_response", piece);
  host.emit("ai_done");
  await settle();
}

beforeEach(() => {
  host = scriptHost({ stream_ai_completion: () => null });
  frames = manualFrames();
  events = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("a run over the blocks", () => {
  it("streams the blocks in order, each with the previous translation as context, and ends completed", async () => {
    blocks = [block(1), block(2), block(3), block(4)];
    run();
    expect(shown()[0]).toEqual(["translating", ""]);
    await answer("一", "号");
    await answer("二号");
    await answer("三号");
    await answer("四号");

    expect(prompts()).toEqual([
      "text 1",
      "[Previous Context]: ...一号\n\ntext 2",
      "[Previous Context]: ...二号\n\ntext 3",
      "[Previous Context]: ...三号\n\ntext 4",
    ]);
    expect(shown()).toEqual([
      ["done", "一号"],
      ["done", "二号"],
      ["done", "三号"],
      ["done", "四号"],
    ]);
    expect(events).toEqual(["start b1 0%", "start b2 25%", "start b3 50%", "start b4 75%", "ended completed"]);
  });

  it("shows a streaming block's text once per frame", async () => {
    blocks = [block(1)];
    run();
    await settle();
    host.emit("ai_response", "半");
    host.emit("ai_response", "句");
    expect(shown()).toEqual([["translating", ""]]);
    frames.step();
    expect(shown()).toEqual([["translating", "半句"]]);
  });

  it("resumed, skips the blocks done already and takes the last one's translation as context", async () => {
    blocks = [block(1, "done", "旧一"), block(2, "error"), block(3, "done", "旧三"), block(4)];
    run(true);
    await answer("新二");
    await answer("新四");

    expect(prompts()).toEqual(["[Previous Context]: ...旧一\n\ntext 2", "[Previous Context]: ...旧三\n\ntext 4"]);
    expect(shown()).toEqual([
      ["done", "旧一"],
      ["done", "新二"],
      ["done", "旧三"],
      ["done", "新四"],
    ]);
    expect(events).toEqual(["start b2 25%", "start b4 75%", "ended completed"]);
  });

  it.each<[string, () => void, () => void]>([
    ["an error event", () => {}, () => host.emit("ai_error", "HTTP 500")],
    ["a refused start", () => host.answer({ stream_ai_completion: () => Promise.reject("busy") }), () => {}],
  ])("ends at a block that fails with %s, starting no further block", async (_, before, after) => {
    blocks = [block(1), block(2)];
    before();
    run();
    await settle();
    after();
    await settle();

    expect(shown()).toEqual([
      ["error", ""],
      ["pending", ""],
    ]);
    expect(events).toEqual(["start b1 0%", "ended"]);
    expect(prompts()).toHaveLength(1);
  });
});

describe("stopping and aborting", () => {
  it("stops after the host has stopped: what arrived is shown, nothing after it, and no further block starts", async () => {
    blocks = [block(1), block(2)];
    const thisRun = run();
    await settle();
    host.emit("ai_response", "前半");
    let stopHost!: () => void;
    const stopping = thisRun.stop(() => new Promise<void>((resolve) => (stopHost = resolve)));
    expect(events).toEqual(["start b1 0%"]);

    stopHost();
    await stopping;
    expect(shown()).toEqual([
      ["translating", "前半"],
      ["pending", ""],
    ]);
    expect(events).toEqual(["start b1 0%", "ended"]);

    host.emit("ai_response", "后半");
    host.emit("ai_done");
    frames.step();
    await settle();
    expect(shown()).toEqual([
      ["translating", "前半"],
      ["pending", ""],
    ]);
    expect(prompts()).toHaveLength(1);
  });

  it("asks the host to stop once however often it is stopped", async () => {
    blocks = [block(1)];
    const thisRun = run();
    const stopHost = vi.fn(() => Promise.resolve());
    await Promise.all([thisRun.stop(stopHost), thisRun.stop(stopHost)]);
    thisRun.abort();
    expect(stopHost).toHaveBeenCalledTimes(1);
    expect(events).toEqual(["start b1 0%", "ended"]);
  });

  it("aborted, shows nothing more (not even the text waiting for its frame) and ends once", async () => {
    blocks = [block(1), block(2)];
    const thisRun = run();
    await settle();
    host.emit("ai_response", "未显示");
    thisRun.abort();
    thisRun.abort();
    frames.step();
    host.emit("ai_done");
    await settle();

    expect(shown()).toEqual([
      ["translating", ""],
      ["pending", ""],
    ]);
    expect(events).toEqual(["start b1 0%", "ended"]);
    expect(host.listeners("ai_response")).toBe(0);
  });
});
