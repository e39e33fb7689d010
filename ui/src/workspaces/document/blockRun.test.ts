// The run over the blocks on its own: blocks in memory, a scripted host and
// frames stepped by hand.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, settle } from "../../testing/promises";
import { manualFrames, scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { applyBlockPatch, createBlockRun, parallelContext, type BlockErrorPolicy, type BlockRun } from "./blockRun";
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
/** The blocks passed to `blockDone`, in order. */
let committed: string[];

const block = (n: number, status: BlockStatus = "pending", translation = ""): Block => ({
  id: `b${n}`,
  type: "text",
  content: `text ${n}`,
  translation,
  status,
});

function run(resume = false, parallel = 1, onError: BlockErrorPolicy = "stop"): BlockRun {
  const thisRun = createBlockRun(
    resume,
    REQUEST,
    {
      blocks: () => blocks,
      patchBlock: (id, patch) => {
        blocks = blocks.map((b) => (b.id === id ? applyBlockPatch(b, patch) : b));
      },
      blockStarted: (started, progress) => events.push(`start ${started.id} ${progress}%`),
      blockDone: (done) => committed.push(done.id),
      ended: (completed) => events.push(completed ? "ended completed" : "ended"),
    },
    frames.clock,
    onError,
    undefined,
    parallel,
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
  committed = [];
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

describe("with parallel requests", () => {
  /** The pool's requests in the order they started: their ids and prompts. */
  const pooled = () =>
    host.argsOf("start_pooled_completion").map((args) => ({
      id: args?.id as string,
      prompt: (args?.payload as { prompt: string }).prompt,
    }));
  const idOf = (position: number) => pooled()[position]?.id ?? "";
  const reply = (id: string, ...pieces: string[]) => {
    for (const piece of pieces) host.emit("ai_pool_response", { id, data: piece });
    host.emit("ai_pool_done", { id, data: null });
  };

  beforeEach(() => {
    host.answer({ start_pooled_completion: () => null });
  });

  it("keeps N requests in flight and commits the blocks in order, a block done early waiting for those before it", async () => {
    blocks = [block(1), block(2), block(3), block(4), block(5)];
    run(false, 3);
    await settle();
    expect(pooled().map((request) => request.id)).toHaveLength(3);
    expect(host.callsOf("stream_ai_completion")).toHaveLength(0);

    // The third ends first: it is shown, but neither done nor counted before the first two.
    reply(idOf(2), "三号");
    await settle();
    frames.step();
    expect(shown().slice(0, 3)).toEqual([
      ["translating", ""],
      ["translating", ""],
      ["translating", "三号"],
    ]);
    expect(committed).toEqual([]);
    expect(events).toEqual(["start b1 0%"]);
    // Its place went to the fourth block at once.
    expect(pooled()).toHaveLength(4);

    reply(idOf(0), "一号");
    await settle();
    expect(committed).toEqual(["b1"]);
    expect(events).toEqual(["start b1 0%", "start b2 20%"]);

    reply(idOf(1), "二号");
    await settle();
    // The second's end commits the third too, which was waiting.
    expect(committed).toEqual(["b1", "b2", "b3"]);
    reply(idOf(4), "五号");
    reply(idOf(3), "四号");
    await settle();

    expect(shown()).toEqual([
      ["done", "一号"],
      ["done", "二号"],
      ["done", "三号"],
      ["done", "四号"],
      ["done", "五号"],
    ]);
    expect(committed).toEqual(["b1", "b2", "b3", "b4", "b5"]);
    expect(events).toEqual([
      "start b1 0%",
      "start b2 20%",
      "start b3 40%",
      "start b4 60%",
      "start b5 80%",
      "ended completed",
    ]);
    expect(new Set(pooled().map((request) => request.id)).size).toBe(5);
  });

  it("sends the previous block's source as context, also in a resume, and none after a picture", async () => {
    blocks = [
      block(1, "done", "旧一"),
      block(2),
      { id: "p3", type: "image", content: "data:image/png;base64,AAAA", translation: "", status: "pending" },
      block(4),
    ];
    run(true, 2);
    await settle();
    reply(idOf(0), "二");
    await settle();

    expect(pooled().map((request) => request.prompt)).toEqual([
      "[Previous Context]: ...text 1\n\ntext 2",
      "[Previous Context]: ...text 2\n\nTranslate all text in this image into Simplified Chinese.",
      "text 4",
    ]);
  });

  it.each<[string, number, string]>([
    ["the first block", 0, ""],
    ["a block after a text", 1, "text 1"],
    ["a block after a picture", 2, ""],
  ])("takes as context for %s the previous source", (_, position, context) => {
    const picture: Block = { id: "p", type: "image", content: "data:,x", translation: "", status: "pending" };
    expect(parallelContext([block(1), picture, block(3)], position)).toBe(context);
  });

  it("stops every request: the host's pool is stopped first, what arrived stays, blocks in flight stay to resume", async () => {
    blocks = [block(1), block(2), block(3), block(4)];
    const thisRun = run(false, 3);
    await settle();
    host.emit("ai_pool_response", { id: idOf(0), data: "前半" });
    frames.step();
    // Done early, but not committed before the first: it is done again on resuming.
    reply(idOf(1), "二号");
    await settle();
    let stopHost!: () => void;
    const stopping = thisRun.stop(() => new Promise<void>((resolve) => (stopHost = resolve)));
    expect(events).toEqual(["start b1 0%"]);
    stopHost();
    await stopping;

    host.emit("ai_pool_response", { id: idOf(0), data: "后半" });
    reply(idOf(2), "三号");
    frames.step();
    await settle();
    // The fourth took the second's place when it ended.
    expect(shown()).toEqual([
      ["translating", "前半"],
      ["translating", "二号"],
      ["translating", ""],
      ["translating", ""],
    ]);
    expect(events).toEqual(["start b1 0%", "ended"]);
    expect(committed).toEqual([]);
    expect(pooled()).toHaveLength(4);
  });

  it("stops again on its own a request whose start the host answers only after the run was stopped", async () => {
    const started = deferred<null>();
    host.answer({ start_pooled_completion: () => started.promise, stop_pooled_completion: () => false });
    blocks = [block(1)];
    const thisRun = run(false, 2);
    await settle();
    await thisRun.stop(() => Promise.resolve());
    expect(host.callsOf("stop_pooled_completion")).toEqual([]);

    started.resolve(null);
    await settle();
    expect(host.argsOf("stop_pooled_completion")).toEqual([{ id: idOf(0) }]);
  });

  it("at a failed block under the stop policy, commits those before it, then ends and puts the later ones back", async () => {
    host.answer({ stop_pooled_completion: () => true });
    blocks = [block(1), block(2), block(3), block(4)];
    run(false, 3);
    await settle();
    host.emit("ai_pool_error", { id: idOf(1), data: "HTTP 500" });
    await settle();
    // Nothing new starts once a failure is ahead.
    expect(pooled()).toHaveLength(3);
    reply(idOf(0), "一号");
    await settle();

    expect(shown()).toEqual([
      ["done", "一号"],
      ["error", ""],
      ["pending", ""],
      ["pending", ""],
    ]);
    expect(host.argsOf("stop_pooled_completion")).toEqual([{ id: idOf(2) }]);
    expect(events).toEqual(["start b1 0%", "start b2 25%", "ended"]);
  });

  it("under the continue policy marks the failed block and goes on to the end", async () => {
    blocks = [block(1), block(2), block(3)];
    run(false, 2, "continue");
    await settle();
    host.emit("ai_pool_error", { id: idOf(0), data: "HTTP 500" });
    await settle();
    reply(idOf(1), "二号");
    await settle();
    reply(idOf(2), "三号");
    await settle();

    expect(shown().map(([status]) => status)).toEqual(["error", "done", "done"]);
    expect(committed).toEqual(["b2", "b3"]);
    expect(events.at(-1)).toBe("ended completed");
  });

  it("a refused start fails its block like an error event", async () => {
    host.answer({ start_pooled_completion: () => Promise.reject("at most 8 requests run at once") });
    blocks = [block(1), block(2)];
    run(false, 2);
    await settle();
    await settle();
    expect(blocks[0]?.status).toBe("error");
    expect(events.at(-1)).toBe("ended");
  });
});
