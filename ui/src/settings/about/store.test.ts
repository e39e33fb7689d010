// The update check against a host double: statuses, their reset, the banner
// and the installer's address.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../testing/promises";
import { createAboutStore, type AboutDeps } from "./store";

const BASE = "https://releases.test/Vellumbird/Desktop/";

function manifest(version: string, platforms: Record<string, object> = { "linux-x86_64": { filename: "vb.deb" } }) {
  return { status: 200, body: JSON.stringify({ version, notes: "Fixes", platforms }) };
}

function setUp(overrides: Partial<AboutDeps["host"]> = {}, checkOnOpen = true) {
  const host: AboutDeps["host"] = {
    appVersion: vi.fn(async () => "1.0.2"),
    osInfo: vi.fn(async () => ({ os: "linux", arch: "x86_64" })),
    releaseBase: vi.fn(async () => BASE),
    httpGet: vi.fn(async () => manifest("1.0.2")),
    openUrl: vi.fn(async () => undefined),
    ...overrides,
  };
  const deps = {
    host,
    checkOnOpen: () => checkOnOpen,
    now: () => 1700000000000,
    messageBox: vi.fn(),
    writeClipboard: vi.fn(async () => undefined),
  };
  return { host, deps, about: createAboutStore(deps) };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
});

describe("opening the page", () => {
  it("shows the host's version and fetches the manifest with the time", async () => {
    const { about, host } = setUp();
    await about.getState().open();
    expect(about.getState()).toMatchObject({
      version: "1.0.2",
      platformKey: "linux-x86_64",
      status: "latest",
      checking: false,
    });
    expect(host.httpGet).toHaveBeenCalledExactlyOnceWith(`${BASE}version.json?t=1700000000000`);
    // After the automatic check "已是最新版本" stays.
    await vi.advanceTimersByTimeAsync(10000);
    expect(about.getState().status).toBe("latest");
  });

  it("with the automatic check off contacts nothing, and the button still checks on demand", async () => {
    const { about, host } = setUp({}, false);
    await about.getState().open();
    await vi.advanceTimersByTimeAsync(10000);
    expect(about.getState()).toMatchObject({ version: "1.0.2", status: "idle", checking: false });
    expect(host.httpGet).not.toHaveBeenCalled();
    expect(host.releaseBase).not.toHaveBeenCalled();

    await about.getState().checkForUpdate(true);
    expect(host.httpGet).toHaveBeenCalledExactlyOnceWith(`${BASE}version.json?t=1700000000000`);
    expect(about.getState().status).toBe("latest");
  });

  it("shows 1.0.0 when the version cannot be read, and the check fails", async () => {
    const { about } = setUp({ appVersion: vi.fn(async () => Promise.reject("no version")) });
    await about.getState().open();
    expect(about.getState()).toMatchObject({ version: "1.0.0", status: "error" });
  });

  it("checks with the key unknown when the system names cannot be read", async () => {
    const { about } = setUp({
      osInfo: vi.fn(async () => Promise.reject("uname failed")),
      httpGet: vi.fn(async () => manifest("2.0.0", { unknown: { filename: "x" } })),
    });
    await about.getState().open();
    expect(about.getState().platformKey).toBe("unknown");
    expect(about.getState().update?.version).toBe("2.0.0");
    expect(console.error).toHaveBeenCalledWith("Failed to get OS info:", "uname failed");
  });
});

describe("the result of a check", () => {
  it.each<[string, AboutDeps["host"]["httpGet"]]>([
    ["an error status", vi.fn(async () => ({ status: 404, body: "{}" }))],
    ["a body that is not JSON", vi.fn(async () => ({ status: 200, body: "<html>" }))],
    ["a manifest without version", vi.fn(async () => ({ status: 200, body: "{}" }))],
    ["an unreachable server", vi.fn(async () => Promise.reject("cannot fetch the address: Couldn't connect"))],
  ])("is an error for %s", async (_, httpGet) => {
    const { about } = setUp({ httpGet });
    await about.getState().checkForUpdate(true);
    expect(about.getState()).toMatchObject({ status: "error", update: null, checking: false });
    expect(console.error).toHaveBeenCalledWith("Check update failed:", expect.anything());
  });

  it("shows the banner for a newer version with a build for this platform", async () => {
    const { about } = setUp({ httpGet: vi.fn(async () => manifest("1.0.10")) });
    await about.getState().checkForUpdate(false);
    expect(about.getState()).toMatchObject({ status: "idle", update: { version: "1.0.10", notes: "Fixes" } });
  });

  it.each<[boolean, string]>([
    [false, "idle"],
    [true, "latest"],
  ])("a newer version without a build, manual %s, leaves the status %s for good", async (manual, status) => {
    const { about } = setUp({
      httpGet: vi.fn(async () => manifest("1.1.0", { "windows-x86_64": { filename: "x.msi" } })),
    });
    await about.getState().checkForUpdate(manual);
    await vi.advanceTimersByTimeAsync(5000);
    expect(about.getState()).toMatchObject({ status, update: null });
    expect(console.log).toHaveBeenCalledWith("New version found but no build for linux-x86_64");
  });

  it("after a manual check of the same version shows 已是最新版本 for 3 seconds", async () => {
    const { about } = setUp();
    await about.getState().checkForUpdate(true);
    await vi.advanceTimersByTimeAsync(2900);
    expect(about.getState().status).toBe("latest");
    await vi.advanceTimersByTimeAsync(100);
    expect(about.getState().status).toBe("idle");
  });

  it("an earlier manual check's reset does not cut a later result short", async () => {
    const { about } = setUp();
    await about.getState().checkForUpdate(true);
    await vi.advanceTimersByTimeAsync(2000);
    await about.getState().checkForUpdate(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(about.getState().status).toBe("latest");
  });

  it("starts one check only while one is under way", async () => {
    const answer = deferred<{ status: number; body: string }>();
    const { about, host } = setUp({ httpGet: vi.fn(() => answer.promise) });
    const first = about.getState().checkForUpdate(true);
    await about.getState().checkForUpdate(true);
    expect(about.getState().checking).toBe(true);
    answer.resolve(manifest("1.0.2"));
    await first;
    expect(host.httpGet).toHaveBeenCalledTimes(1);
    expect(about.getState().checking).toBe(false);
  });
});

describe("立即更新", () => {
  it.each<[string, object, string]>([
    [
      "the build's url",
      { url: "https://cdn.test/vb-1.1.0.deb", filename: "ignored.deb" },
      "https://cdn.test/vb-1.1.0.deb",
    ],
    [
      "the base address and the file name when url is empty",
      { url: "", filename: "vb-1.1.0.deb" },
      `${BASE}vb-1.1.0.deb`,
    ],
    ["the base address and the file name without url", { filename: "vb-1.1.0.deb" }, `${BASE}vb-1.1.0.deb`],
  ])("opens %s", async (_, build, address) => {
    const { about, host } = setUp({ httpGet: vi.fn(async () => manifest("1.1.0", { "linux-x86_64": build })) });
    await about.getState().checkForUpdate(false);
    await about.getState().openUpdate();
    expect(host.openUrl).toHaveBeenCalledExactlyOnceWith(address);
  });

  it("says so when the build names no installer", async () => {
    const { about, host, deps } = setUp({ httpGet: vi.fn(async () => manifest("1.1.0", { "linux-x86_64": {} })) });
    await about.getState().checkForUpdate(false);
    await about.getState().openUpdate();
    expect(host.openUrl).not.toHaveBeenCalled();
    expect(deps.messageBox).toHaveBeenCalledExactlyOnceWith("未找到适用于当前系统的安装包");
  });
});

it("复制 puts the handle on the clipboard and reads 已复制 for 2 seconds", async () => {
  const { about, deps } = setUp();
  await about.getState().copyContact();
  expect(deps.writeClipboard).toHaveBeenCalledExactlyOnceWith("VellumbirdTeam");
  expect(about.getState().copied).toBe(true);
  await vi.advanceTimersByTimeAsync(1999);
  expect(about.getState().copied).toBe(true);
  await vi.advanceTimersByTimeAsync(1);
  expect(about.getState().copied).toBe(false);
});
