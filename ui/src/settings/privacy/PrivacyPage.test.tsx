// The "隐私与网络" section and the About page that obeys it: the history kept
// or not (turning it off deletes what is kept, after the user confirms), and
// the automatic update check that contacts nothing while it is off.

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../../state";
import { settle } from "../../testing/promises";
import { scriptHost, type ScriptedHost } from "../../testing/scriptedHost";
import { AboutPage } from "../about/AboutPage";
import { PrivacyPage } from "./PrivacyPage";

vi.mock("../../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const toggle = (label: string) => screen.getByRole("checkbox", { name: label }) as HTMLInputElement;
const stored = () => JSON.parse(localStorage.getItem("app-config") ?? "{}").state as Record<string, unknown>;

let host: ScriptedHost;
beforeEach(() => {
  host = scriptHost({
    app_version: () => "1.0.2",
    os_info: () => ({ os: "linux", arch: "x86_64" }),
    release_base: () => "https://releases.test/Vellumbird/Desktop/",
    http_get: () => ({ status: 200, body: JSON.stringify({ version: "1.0.2", notes: "", platforms: {} }) }),
  });
});

describe("保存翻译历史", () => {
  beforeEach(() => {
    act(() => {
      useSettingsStore.getState().addHistory("原文一", "one");
      useSettingsStore.getState().addHistory("原文二", "two");
    });
    render(<PrivacyPage />);
  });

  it("is on at first; turning it off asks first and keeps everything when the user goes back", () => {
    expect(toggle("保存翻译历史").checked).toBe(true);
    fireEvent.click(toggle("保存翻译历史"));
    const question = screen.getByRole("dialog", { name: "关闭翻译历史" });
    expect(within(question).getByText(/删除已保存的 2 条历史记录/)).toBeTruthy();
    fireEvent.click(within(question).getByRole("button", { name: "取消" }));

    expect(screen.queryByRole("dialog")).toBeNull();
    expect(toggle("保存翻译历史").checked).toBe(true);
    expect(useSettingsStore.getState().history).toHaveLength(2);
  });

  it("off after the user confirms: the stored history is emptied and no new record is kept", () => {
    fireEvent.click(toggle("保存翻译历史"));
    fireEvent.click(screen.getByRole("button", { name: "关闭并删除" }));
    expect(toggle("保存翻译历史").checked).toBe(false);
    expect(stored()).toMatchObject({ keepHistory: false, history: [] });
    act(() => useSettingsStore.getState().addHistory("机密", "secret"));
    expect(localStorage.getItem("app-config")).not.toContain("机密");

    // Back on, and off again with nothing kept: no question.
    fireEvent.click(toggle("保存翻译历史"));
    expect(stored()).toMatchObject({ keepHistory: true });
    fireEvent.click(toggle("保存翻译历史"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(stored()).toMatchObject({ keepHistory: false });
  });
});

describe("检查更新", () => {
  it("is on at first, and opening the About page checks the release server", async () => {
    render(<PrivacyPage />);
    expect(toggle("检查更新").checked).toBe(true);
    render(<AboutPage />);
    await act(settle);
    expect(host.callsOf("http_get")).toHaveLength(1);
    expect(screen.getByText("已是最新版本")).toBeTruthy();
  });

  it("off: opening the About page contacts nothing, says so, and the button still checks on demand", async () => {
    render(<PrivacyPage />);
    fireEvent.click(toggle("检查更新"));
    expect(stored()).toMatchObject({ checkForUpdates: false });

    render(<AboutPage />);
    await act(settle);
    expect(host.callsOf("http_get")).toEqual([]);
    expect(host.callsOf("release_base")).toEqual([]);
    expect(screen.getByText(/自动检查更新已关闭/)).toBeTruthy();
    expect(screen.getByText("v1.0.2")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "检查更新" }));
    await act(settle);
    expect(host.callsOf("http_get")).toHaveLength(1);
    expect(screen.getByText("已是最新版本")).toBeTruthy();
  });
});
