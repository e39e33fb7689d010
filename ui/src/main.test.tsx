import { afterEach, expect, it, vi } from "vitest";
import { installBridge, installFakeHost } from "./host/testing/fakeHost";

afterEach(() => {
  installBridge(undefined);
  document.body.replaceChildren();
});

it("tells the host it is ready at start-up, before any command, and shows the product name", async () => {
  vi.resetModules();
  const host = installFakeHost();
  const root = document.createElement("div");
  root.id = "root";
  document.body.append(root);

  await import("./main");

  expect(host.posted).toEqual([{ kind: "ready" }]);
  expect(host.receiverSets).toBe(1);
  await vi.waitFor(() => expect(root.querySelector("h1")?.textContent).toBe("Vellumbird"));
});
