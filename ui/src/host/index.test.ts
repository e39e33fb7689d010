import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installBridge, installFakeHost, type FakeHost } from "../testing/fakeHost";
import { settle, track } from "../testing/promises";

type HostModule = typeof import("./index");

let host: FakeHost;
let api: HostModule;
let warn: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;

beforeEach(async () => {
  vi.resetModules();
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  error = vi.spyOn(console, "error").mockImplementation(() => {});
  host = installFakeHost();
  api = await import("./index");
});

afterEach(() => {
  installBridge(undefined);
});

function lastInvokeId(): number {
  const sent = host.invokes().at(-1);
  if (!sent) throw new Error("nothing was invoked");
  return sent.id;
}

describe("invoke", () => {
  it("puts the command, its args and a fresh positive id on the wire", () => {
    void api.invoke("translate", { text: "你好", to: "en", options: { formal: true } });
    void api.invoke("ping");
    void api.invoke("translate", { text: "再见" });

    const sent = host.invokes();
    expect(sent.map(({ cmd, args }) => ({ cmd, args }))).toEqual([
      { cmd: "translate", args: { text: "你好", to: "en", options: { formal: true } } },
      { cmd: "ping", args: {} },
      { cmd: "translate", args: { text: "再见" } },
    ]);
    const ids = sent.map((m) => m.id);
    for (const id of ids) {
      expect(Number.isSafeInteger(id) && id > 0).toBe(true);
    }
    expect(new Set(ids).size).toBe(ids.length);
  });

  it.each([
    ["an object", { text: "hello", tokens: 3 }],
    ["an array", ["a", "b"]],
    ["a string", "done"],
    ["zero", 0],
    ["null", null],
  ])("resolves with the answer value when it is %s", async (_, value) => {
    const result = api.invoke("cmd");
    host.push({ kind: "answer", id: lastInvokeId(), ok: true, value });
    await expect(result).resolves.toEqual(value);
  });

  it.each(["模型未加载", "", "line one\nline two"])(
    "rejects with the bare failure text %j, not an Error",
    async (failure) => {
      const result = api.invoke("cmd");
      host.push({ kind: "answer", id: lastInvokeId(), ok: false, failure });
      await expect(result).rejects.toBe(failure);
    },
  );

  it("rejects with text even when the host's failure is not a string", async () => {
    const result = api.invoke("cmd");
    host.push({ kind: "answer", id: lastInvokeId(), ok: false, failure: { code: 7 } });
    const reason = await result.catch((r: unknown) => r);
    expect(typeof reason).toBe("string");
    expect(reason).toContain("7");
  });

  it("matches answers to calls by id, whatever order they come in", async () => {
    const calls = ["a", "b", "c"].map((name) => api.invoke(name));
    const ids = host.invokes().map((m) => m.id);
    const [a, b, c] = ids as [number, number, number];

    host.push({ kind: "answer", id: c, ok: true, value: "C" });
    host.push({ kind: "answer", id: a, ok: false, failure: "A failed" });
    host.push({ kind: "answer", id: b, ok: true, value: "B" });

    const outcomes = await Promise.allSettled(calls);
    expect(outcomes).toEqual([
      { status: "rejected", reason: "A failed" },
      { status: "fulfilled", value: "B" },
      { status: "fulfilled", value: "C" },
    ]);
  });

  it("ignores answers for ids it is not waiting on, including a second answer", async () => {
    const result = track(api.invoke("cmd"));
    const id = lastInvokeId();

    host.push({ kind: "answer", id: id + 100, ok: true, value: "stray" });
    await settle();
    expect(result.settled).toBe(false);

    host.push({ kind: "answer", id, ok: true, value: "first" });
    host.push({ kind: "answer", id, ok: false, failure: "late" });
    await settle();

    expect(result).toEqual({ settled: true, value: "first" });
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it("rejects with text and sends nothing when the args cannot be written as JSON", async () => {
    const circular: Record<string, unknown> = {};
    circular.self = circular;

    const reason = await api.invoke("cmd", circular).catch((r: unknown) => r);
    expect(typeof reason).toBe("string");
    expect(host.invokes()).toEqual([]);

    const next = api.invoke("cmd", { fine: true });
    host.push({ kind: "answer", id: lastInvokeId(), ok: true, value: 1 });
    await expect(next).resolves.toBe(1);
  });

  it("rejects with the text of a failed post, and later calls still work", async () => {
    api.attachHost();
    host.failNextPost(new Error("pipe closed"));
    await expect(api.invoke("cmd")).rejects.toBe("pipe closed");

    const next = api.invoke("cmd");
    host.push({ kind: "answer", id: lastInvokeId(), ok: true, value: "ok" });
    await expect(next).resolves.toBe("ok");
  });

  it("lets a listener invoke while an event is being delivered", async () => {
    const answers: unknown[] = [];
    await api.listen("ai_response", () => {
      void api.invoke("ack").then((v) => answers.push(v));
    });

    host.push({ kind: "event", event: "ai_response", payload: null });
    host.push({ kind: "answer", id: lastInvokeId(), ok: true, value: "acked" });
    await settle();

    expect(answers).toEqual(["acked"]);
  });
});

describe("listen", () => {
  it("fans each event out to its own listeners, in arrival and subscription order", async () => {
    const log: Array<[string, string, unknown]> = [];
    await api.listen("ai_response", (e) => log.push(["first", e.event, e.payload]));
    await api.listen("other", (e) => log.push(["other", e.event, e.payload]));
    await api.listen("ai_response", (e) => log.push(["second", e.event, e.payload]));

    host.push({ kind: "event", event: "ai_response", payload: { chunk: "你" } });
    host.push({ kind: "event", event: "other", payload: 42 });
    host.push({ kind: "event", event: "ai_response", payload: { chunk: "好" } });
    host.push({ kind: "event", event: "nobody_listens", payload: 0 });

    expect(log).toEqual([
      ["first", "ai_response", { chunk: "你" }],
      ["second", "ai_response", { chunk: "你" }],
      ["other", "other", 42],
      ["first", "ai_response", { chunk: "好" }],
      ["second", "ai_response", { chunk: "好" }],
    ]);
  });

  it("keeps delivering to the other listeners when one throws, and logs the failure", async () => {
    const received: unknown[] = [];
    await api.listen("ai_response", () => {
      throw new Error("listener broke");
    });
    await api.listen("ai_response", (e) => received.push(e.payload));

    expect(() => {
      host.push({ kind: "event", event: "ai_response", payload: 1 });
      host.push({ kind: "event", event: "ai_response", payload: 2 });
    }).not.toThrow();

    expect(received).toEqual([1, 2]);
    expect(error).toHaveBeenCalledTimes(2);
  });

  it("stops delivering after unlisten, which is idempotent and removes only its own subscription", async () => {
    const received: string[] = [];
    const handler = (e: { payload: string }) => received.push(e.payload);
    const unlistenFirst = await api.listen("ai_response", handler);
    await api.listen("ai_response", handler);

    host.push({ kind: "event", event: "ai_response", payload: "both" });
    unlistenFirst();
    unlistenFirst();
    host.push({ kind: "event", event: "ai_response", payload: "one" });

    expect(received).toEqual(["both", "both", "one"]);
  });

  it("does not skip the next listener when one unlistens itself during delivery", async () => {
    const log: string[] = [];
    const unlistenOnce = await api.listen("ai_response", (e) => {
      log.push(`once:${String(e.payload)}`);
      unlistenOnce();
    });
    await api.listen("ai_response", (e) => log.push(`always:${String(e.payload)}`));

    host.push({ kind: "event", event: "ai_response", payload: 1 });
    host.push({ kind: "event", event: "ai_response", payload: 2 });

    expect(log).toEqual(["once:1", "always:1", "always:2"]);
  });

  it("never calls a listener after its unlisten, even one made by another listener mid-delivery", async () => {
    const log: string[] = [];
    let unlistenVictim = () => {};
    await api.listen("ai_response", (e) => {
      log.push(`killer:${String(e.payload)}`);
      unlistenVictim();
    });
    unlistenVictim = await api.listen("ai_response", (e) => log.push(`victim:${String(e.payload)}`));

    host.push({ kind: "event", event: "ai_response", payload: 1 });

    expect(log).toEqual(["killer:1"]);
  });

  it("does not deliver an event to a listener added while that event is being delivered", async () => {
    const log: unknown[] = [];
    await api.listen("ai_response", (e) => {
      if (e.payload === 1) void api.listen("ai_response", (late) => log.push(late.payload));
    });

    host.push({ kind: "event", event: "ai_response", payload: 1 });
    host.push({ kind: "event", event: "ai_response", payload: 2 });

    expect(log).toEqual([2]);
  });
});

describe("host messages that are not understood", () => {
  it.each<[string, unknown]>([
    ["unparsable text", "{not json"],
    ["an empty string", ""],
    ["a JSON array", "[1,2]"],
    ["JSON null", "null"],
    ["a JSON string", '"answer"'],
    ["no kind", { id: 1, ok: true, value: "x" }],
    ["an unknown kind", { kind: "telemetry", id: 1 }],
    ["an answer with a string id", { kind: "answer", id: "1", ok: true, value: "x" }],
    ["an answer with id 0", { kind: "answer", id: 0, ok: true, value: "x" }],
    ["an answer with a fractional id", { kind: "answer", id: 1.5, ok: true, value: "x" }],
    ["an answer without ok", { kind: "answer", id: 1, value: "x" }],
    ["an answer with a non-boolean ok", { kind: "answer", id: 1, ok: "true", value: "x" }],
    ["an event without a name", { kind: "event", payload: "x" }],
    ["an event with a non-string name", { kind: "event", event: 5, payload: "x" }],
  ])("ignores %s with a warning and keeps working", async (_, message) => {
    const call = track(api.invoke("cmd"));
    const id = lastInvokeId();
    expect(id).toBe(1);
    const events: unknown[] = [];
    await api.listen("ai_response", (e) => events.push(e.payload));

    expect(() => host.push(message)).not.toThrow();
    await settle();

    expect(warn).toHaveBeenCalledTimes(1);
    expect(call.settled).toBe(false);
    expect(events).toEqual([]);

    host.push({ kind: "event", event: "ai_response", payload: "later" });
    host.push({ kind: "answer", id, ok: true, value: "answered" });
    await settle();
    expect(events).toEqual(["later"]);
    expect(call).toEqual({ settled: true, value: "answered" });
  });
});

describe("outside the app", () => {
  it.each<[string, unknown]>([
    ["no bridge", undefined],
    ["a bridge that is not an object", "bridge"],
    ["a bridge without post and onMessage", {}],
    ["a bridge without onMessage", { post: () => {} }],
  ])("with %s, invoke rejects with 宿主不可用 and listen still subscribes", async (_, bridge) => {
    vi.resetModules();
    installBridge(bridge);
    const outside = await import("./index");

    await expect(outside.invoke("cmd", { a: 1 })).rejects.toBe("宿主不可用");
    const unlisten = await outside.listen("ai_response", () => {});
    expect(() => {
      unlisten();
      unlisten();
    }).not.toThrow();
    expect(outside.attachHost()).toBe(false);
  });
});

describe("automation access", () => {
  it.each([
    [true, "object"],
    [false, "undefined"],
  ])("with automation %s, window.vellumbirdHost is %s", async (automation, kind) => {
    vi.resetModules();
    installFakeHost({ automation });
    const page = await import("./index");
    page.exposeForAutomation();
    const exposed: unknown = Reflect.get(window, "vellumbirdHost");
    expect(typeof exposed).toBe(kind);
    if (automation) {
      expect(exposed).toEqual({ invoke: page.invoke, listen: page.listen });
      Reflect.deleteProperty(window, "vellumbirdHost");
    }
  });
});
