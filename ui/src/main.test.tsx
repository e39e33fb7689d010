import { afterEach, expect, it, vi } from "vitest";
import { installBridge, installFakeHost } from "./testing/fakeHost";
import { settle } from "./testing/promises";

afterEach(() => {
  installBridge(undefined);
  document.body.replaceChildren();
});

function mountPoint(): HTMLElement {
  const root = document.createElement("div");
  root.id = "root";
  document.body.append(root);
  return root;
}

it("tells the host it is ready, reads the API key, and shows the first screen only once the key is in", async () => {
  vi.resetModules();
  const host = installFakeHost();
  const root = mountPoint();

  await import("./main");
  await settle();

  expect(host.posted[0]).toEqual({ kind: "ready" });
  expect(host.invokes().map(({ cmd, args }) => ({ cmd, args }))).toEqual([{ cmd: "read_api_key", args: {} }]);
  expect(host.receiverSets).toBe(1);
  expect(root.querySelector("header")).toBeNull();

  const [reading] = host.invokes();
  host.push({ kind: "answer", id: reading?.id, ok: true, value: "sk-from-secret-store" });

  await vi.waitFor(() => expect(root.querySelector("header")?.textContent).toContain("Vellumbird"));
  const { useSettingsStore } = await import("./state");
  expect(useSettingsStore.getState().apiKey).toBe("sk-from-secret-store");
});

it("shows the first screen with the default key when the secret store fails", async () => {
  vi.resetModules();
  const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  const host = installFakeHost();
  const root = mountPoint();

  await import("./main");
  await settle();
  const [reading] = host.invokes();
  host.push({ kind: "answer", id: reading?.id, ok: false, failure: "未知命令: read_api_key" });

  await vi.waitFor(() => expect(root.querySelector("header")?.textContent).toContain("Vellumbird"));
  const { useSettingsStore } = await import("./state");
  expect(useSettingsStore.getState().apiKey).toBe("kestro");
  expect(warn).toHaveBeenCalledTimes(1);
});
