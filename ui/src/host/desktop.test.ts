import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installBridge, installFakeHost, type FakeHost } from "../testing/fakeHost";
import { settle } from "../testing/promises";

type DesktopModule = typeof import("./desktop");

let host: FakeHost;
let api: DesktopModule;

beforeEach(async () => {
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  host = installFakeHost();
  api = await import("./desktop");
});

afterEach(() => {
  installBridge(undefined);
});

function lastInvoke() {
  const sent = host.invokes().at(-1);
  if (!sent) throw new Error("nothing was invoked");
  return sent;
}

function answer(value: unknown) {
  host.push({ kind: "answer", id: lastInvoke().id, ok: true, value });
}

describe("desktop facilities", () => {
  it.each([
    ["window_minimize", () => api.desktop.minimize(), {}, null, undefined],
    ["window_is_maximized", () => api.desktop.isMaximized(), {}, true, true],
    ["window_start_drag", () => api.desktop.startDrag(), {}, null, undefined],
    [
      "dialog_open_file",
      () => api.desktop.openFile({ filters: [{ name: "Documents", extensions: ["pdf", "md"] }] }),
      { filters: [{ name: "Documents", extensions: ["pdf", "md"] }] },
      "/home/u/a.pdf",
      "/home/u/a.pdf",
    ],
    [
      "dialog_save_file",
      () => api.desktop.saveFile({ defaultName: "Translated_a.md" }),
      { defaultName: "Translated_a.md" },
      null,
      null,
    ],
    [
      "write_text_file",
      () => api.desktop.writeTextFile("/home/u/a.md", "译文"),
      { path: "/home/u/a.md", contents: "译文" },
      null,
      undefined,
    ],
    [
      "write_file_bytes",
      () => api.desktop.writeFileBytes("/home/u/a.docx", new Uint8Array([0x50, 0x4b, 0x03, 0xff])),
      { path: "/home/u/a.docx", data: "UEsD/w==" },
      null,
      undefined,
    ],
    ["open_url", () => api.desktop.openUrl("https://example.com/"), { url: "https://example.com/" }, null, undefined],
    [
      "http_get",
      () => api.desktop.httpGet("https://r.example/Vellumbird/Desktop/version.json"),
      { url: "https://r.example/Vellumbird/Desktop/version.json" },
      { status: 404, body: "" },
      { status: 404, body: "" },
    ],
    ["exit", () => api.desktop.exit(0), { code: 0 }, null, undefined],
    ["app_version", () => api.desktop.appVersion(), {}, "1.0.2", "1.0.2"],
    ["os_info", () => api.desktop.osInfo(), {}, { os: "linux", arch: "x86_64" }, { os: "linux", arch: "x86_64" }],
    ["read_api_key", () => api.desktop.readApiKey(), {}, null, null],
    ["write_api_key", () => api.desktop.writeApiKey(null), { apiKey: null }, null, undefined],
  ])("%s sends its arguments and resolves with the answer", async (command, call, args, value, expected) => {
    const result = call();
    expect(lastInvoke()).toMatchObject({ cmd: command, args });
    answer(value);
    await expect(result).resolves.toEqual(expected);
  });

  it("leaves absent dialog options out instead of sending undefined", () => {
    void api.desktop.saveFile({ title: "导出" });
    expect(lastInvoke().args).toEqual({ title: "导出" });
    void api.desktop.openFile();
    expect(lastInvoke().args).toEqual({});
  });

  it.each([
    ["window_is_maximized", () => api.desktop.isMaximized(), "yes"],
    ["dialog_open_file", () => api.desktop.openFile(), 5],
    ["http_get", () => api.desktop.httpGet("https://x/"), { status: "200", body: "" }],
    ["os_info", () => api.desktop.osInfo(), { os: "linux" }],
    ["read_file_bytes", () => api.desktop.readFileBytes("/a"), null],
    ["window_hide", () => api.desktop.hide(), false],
  ])("%s rejects an answer of the wrong shape", async (command, call, value) => {
    const result = call();
    answer(value);
    await expect(result).rejects.toBe(`宿主对 ${command} 的答复无效: ${JSON.stringify(value)}`);
  });

  it("passes the host's failure text through unchanged", async () => {
    const result = api.desktop.readFileBytes("/etc/passwd");
    host.push({
      kind: "answer",
      id: lastInvoke().id,
      ok: false,
      failure: "path was not chosen by the user: /etc/passwd",
    });
    await expect(result).rejects.toBe("path was not chosen by the user: /etc/passwd");
  });

  it("decodes the bytes of a read file", async () => {
    const result = api.desktop.readFileBytes("/home/u/a.pdf");
    expect(lastInvoke().args).toEqual({ path: "/home/u/a.pdf" });
    answer("JVBERi0A/w==");
    expect(Array.from(await result)).toEqual([0x25, 0x50, 0x44, 0x46, 0x2d, 0x00, 0xff]);
  });

  it.each([
    ["", []],
    ["AA==", [0]],
    ["//79", [0xff, 0xfe, 0xfd]],
    ["5Lit", [0xe4, 0xb8, 0xad]],
  ])("decodeBase64(%j) gives its bytes", (text, bytes) => {
    expect(Array.from(api.decodeBase64(text))).toEqual(bytes);
  });

  it("encodes bytes that decode back, past the size of one slice", () => {
    const bytes = Uint8Array.from({ length: 0x8000 * 2 + 7 }, (_, i) => (i * 7919) % 256);
    expect(api.decodeBase64(api.encodeBase64(bytes))).toEqual(bytes);
    expect(api.encodeBase64(new Uint8Array([0xe4, 0xb8, 0xad, 0]))).toBe("5LitAA==");
  });
});

describe("files_dropped", () => {
  it("hands the dropped paths to the handler until unlistened", async () => {
    const seen: string[][] = [];
    const unlisten = await api.desktop.onFilesDropped((paths) => seen.push(paths));
    host.push({ kind: "event", event: "files_dropped", payload: { paths: ["/a.pdf", "/b.md"] } });
    host.push({ kind: "event", event: "files_dropped", payload: { paths: "/c.txt" } });
    host.push({ kind: "event", event: "files_dropped", payload: null });
    unlisten();
    host.push({ kind: "event", event: "files_dropped", payload: { paths: ["/d.txt"] } });
    await settle();
    expect(seen).toEqual([["/a.pdf", "/b.md"]]);
  });
});
