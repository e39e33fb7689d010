import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installBridge, installFakeHost, type FakeHost } from "../testing/fakeHost";

type HostModule = typeof import("./index");

let host: FakeHost;
let api: HostModule;

beforeEach(async () => {
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  host = installFakeHost();
  api = await import("./index");
});

afterEach(() => {
  installBridge(undefined);
});

describe("attaching to the host", () => {
  it.each<[string, (api: HostModule) => unknown]>([
    ["attachHost", (m) => m.attachHost()],
    ["invoke", (m) => m.invoke("cmd").catch(() => {})],
    ["listen", (m) => m.listen("ai_response", () => {})],
  ])("happens on first use through %s: one receiver, then ready before anything else", (_, use) => {
    expect(host.posted).toEqual([]);
    expect(host.receiverSets).toBe(0);

    use(api);
    expect(host.receiverSets).toBe(1);
    expect(host.posted[0]).toEqual({ kind: "ready" });

    api.attachHost();
    void api.listen("x", () => {});
    void api.invoke("cmd").catch(() => {});
    expect(host.receiverSets).toBe(1);
    expect(host.posted.filter((m) => (m as { kind: string }).kind === "ready")).toHaveLength(1);
    expect(host.posted[0]).toEqual({ kind: "ready" });
  });

  it("reports whether a host is present", () => {
    expect(api.attachHost()).toBe(true);
  });

  it("delivers messages the bridge buffered before attaching to the first listener", async () => {
    host.push({ kind: "event", event: "ai_response", payload: "early 1" });
    host.push("garbage");
    host.push({ kind: "event", event: "ai_response", payload: "early 2" });

    const received: unknown[] = [];
    await api.listen("ai_response", (e) => received.push(e.payload));
    host.push({ kind: "event", event: "ai_response", payload: "late" });

    expect(received).toEqual(["early 1", "early 2", "late"]);
  });
});
