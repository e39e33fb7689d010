// The API key between the settings store and the host's secret store.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { localStorageText } from "../../testing/localStorageText";
import { deferred, settle } from "../../testing/promises";
import { scriptHost } from "../../testing/scriptedHost";
import { createSettingsStore } from "./store";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let warn: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  error = vi.spyOn(console, "error").mockImplementation(() => {});
});

/** Every log line written so far, as one text. */
const logText = () => JSON.stringify([...warn.mock.calls, ...error.mock.calls].map((call) => call.map(String)));

describe("reading the key at start", () => {
  it.each<[string, () => unknown, string, number]>([
    ["a stored key", () => "sk-stored", "sk-stored", 0],
    ["a stored empty key", () => "", "", 0],
    ["nothing stored yet (null)", () => null, "kestro", 0],
    ["a failure text", () => Promise.reject("secret store locked"), "kestro", 1],
    ["a facility the host does not have", () => Promise.reject("未知命令: read_api_key"), "kestro", 1],
    ["an answer that is not a key", () => ({ key: "x" }), "kestro", 1],
  ])("with %s, the store holds %j", async (_, answer, expected, warnings) => {
    const host = scriptHost({ read_api_key: answer });
    const store = createSettingsStore();

    await store.getState().loadApiKey();

    expect(host.callsOf("read_api_key")).toEqual([{ command: "read_api_key", args: undefined }]);
    expect(store.getState().apiKey).toBe(expected);
    expect(warn).toHaveBeenCalledTimes(warnings);
  });

  it("writes nothing to local storage and nothing back to the secret store", async () => {
    const host = scriptHost({ read_api_key: () => "sk-stored" });
    const store = createSettingsStore();

    await store.getState().loadApiKey();

    expect(localStorage.length).toBe(0);
    expect(host.calls.map((c) => c.command)).toEqual(["read_api_key"]);
  });

  it("stops waiting after the limit with the default key, and takes the key when it comes later", async () => {
    const answer = deferred<string>();
    scriptHost({ read_api_key: () => answer.promise });
    const store = createSettingsStore();

    await store.getState().loadApiKey(10);
    expect(store.getState().apiKey).toBe("kestro");
    expect(warn).toHaveBeenCalledTimes(1);

    answer.resolve("sk-late");
    await settle();
    expect(store.getState().apiKey).toBe("sk-late");
  });

  it("does not let a late answer override a key the user set meanwhile", async () => {
    const answer = deferred<string>();
    scriptHost({ read_api_key: () => answer.promise, write_api_key: () => null });
    const store = createSettingsStore();
    await store.getState().loadApiKey(10);

    store.getState().setApiKey("sk-typed");
    answer.resolve("sk-old");
    await settle();

    expect(store.getState().apiKey).toBe("sk-typed");
  });
});

describe("saving the key", () => {
  it.each([
    ["a key", "sk-new"],
    ["the empty key, as empty text", ""],
  ])("sends %s to the secret store and keeps it out of local storage", async (_, apiKey) => {
    const host = scriptHost({ write_api_key: () => null });
    const store = createSettingsStore();

    store.getState().setApiKey(apiKey);
    await settle();

    expect(host.callsOf("write_api_key")).toEqual([{ command: "write_api_key", args: { apiKey } }]);
    expect(store.getState().apiKey).toBe(apiKey);
    expect(localStorage.getItem("app-config")).not.toContain("apiKey");
  });

  it("writes one key at a time and the newest key last, however fast the user types", async () => {
    const writes: Array<ReturnType<typeof deferred<null>>> = [];
    const host = scriptHost({
      write_api_key: () => {
        const write = deferred<null>();
        writes.push(write);
        return write.promise;
      },
    });
    const { setApiKey } = createSettingsStore().getState();

    setApiKey("s");
    setApiKey("sk");
    setApiKey("sk-");
    setApiKey("sk-9");
    await settle();
    expect(host.callsOf("write_api_key").map((c) => c.args)).toEqual([{ apiKey: "s" }]);

    writes[0]?.resolve(null);
    await settle();
    expect(host.callsOf("write_api_key").map((c) => c.args)).toEqual([{ apiKey: "s" }, { apiKey: "sk-9" }]);

    writes[1]?.resolve(null);
    setApiKey("sk-99");
    await settle();
    expect(host.callsOf("write_api_key").at(-1)?.args).toEqual({ apiKey: "sk-99" });
  });

  it("keeps the key in memory when the secret store refuses it, logs without the key, and saves the next one", async () => {
    let refuse = true;
    const host = scriptHost({
      write_api_key: () => (refuse ? Promise.reject("Secret Service unavailable") : null),
    });
    const store = createSettingsStore();

    store.getState().setApiKey("sk-refused");
    await settle();
    expect(store.getState().apiKey).toBe("sk-refused");
    expect(error).toHaveBeenCalledTimes(1);

    refuse = false;
    store.getState().setApiKey("sk-accepted");
    await settle();
    expect(host.callsOf("write_api_key").at(-1)?.args).toEqual({ apiKey: "sk-accepted" });
    expect(logText()).not.toContain("sk-");
    expect(localStorageText()).not.toContain("sk-");
  });
});
