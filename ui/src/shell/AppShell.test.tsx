// The application shell: start-up refresh, tabs, window buttons, the close
// dialog's outcomes and the window theme.

import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../state";
import { settle } from "../testing/promises";
import { scriptHost, type ScriptedHost } from "../testing/scriptedHost";
import { AppShell } from "./AppShell";
import { useShellStore } from "./store";
import { chooseTheme } from "./theme";
import { resetWorkspaceStores } from "../workspaces/workspaceStores";

vi.mock("../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

let host: ScriptedHost;
let maximized: boolean;

/** The system's light/dark preference as the media query reports it. */
function systemScheme(dark: boolean) {
  const listeners = new Set<(event: { matches: boolean }) => void>();
  const query = {
    matches: dark,
    addEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.delete(listener),
  };
  Object.defineProperty(window, "matchMedia", { configurable: true, value: () => query });
  return {
    listeners: () => listeners.size,
    set(next: boolean) {
      query.matches = next;
      act(() => listeners.forEach((listener) => listener({ matches: next })));
    },
  };
}

const theme = () => document.documentElement.getAttribute("data-theme");
const placeholder = "输入文本，或粘贴图片 (仅支持多模态模型)...";

afterEach(resetWorkspaceStores);

beforeEach(() => {
  maximized = false;
  host = scriptHost({
    get_ai_models: () => [{ id: "m1", object: "model" }],
    stop_ai_completion: () => null,
    stream_ai_completion: () => null,
    window_is_maximized: () => maximized,
    window_maximize: () => ((maximized = true), null),
    window_unmaximize: () => ((maximized = false), null),
    window_minimize: () => null,
    window_hide: () => null,
    window_start_drag: () => null,
    tray_host: () => "xembed",
    exit: () => null,
  });
});

describe("start and tabs", () => {
  it("refreshes the model list once and starts on the text workspace", async () => {
    systemScheme(false);
    const { rerender } = render(<AppShell />);
    rerender(<AppShell />);
    await act(settle);
    expect(host.argsOf("get_ai_models")).toHaveLength(1);
    expect(screen.getAllByRole("tab").map((tab) => [tab.textContent, tab.getAttribute("aria-selected")])).toEqual([
      ["文本翻译", "true"],
      ["文档翻译", "false"],
      ["设置", "false"],
    ]);
    expect(screen.getByPlaceholderText(placeholder)).toBeTruthy();
  });

  it("keeps the text workspace across tab visits: the translation goes on, marked on its tab while away, and is there on return", async () => {
    systemScheme(false);
    render(<AppShell />);
    await act(settle);
    fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value: "Hello" } });
    fireEvent.click(screen.getByTitle("Ctrl + Enter"));
    await act(settle);
    // On its own tab the run shows in the workspace, not as a mark on the tab.
    expect(screen.queryByRole("status", { name: "文本翻译进行中" })).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "设置" }));
    expect(screen.queryByPlaceholderText(placeholder)).toBeNull();
    expect(host.listeners("ai_response")).toBe(1);
    expect(host.log).not.toContain("invoke stop_ai_completion");
    expect(screen.getByRole("status", { name: "文本翻译进行中" })).toBeTruthy();

    await act(async () => {
      host.emit("ai_response", "你好");
      host.emit("ai_done");
      await settle();
    });
    expect(screen.queryByRole("status", { name: "文本翻译进行中" })).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "文本翻译" }));
    expect((screen.getByPlaceholderText(placeholder) as HTMLTextAreaElement).value).toBe("Hello");
    expect(document.querySelector(".markdown-body")?.textContent).toBe("你好");
  });
});

describe("tabs from the keyboard", () => {
  it("moves between the tabs with the arrow keys, Home and End, one tab in the Tab order, its view the panel", async () => {
    systemScheme(false);
    render(<AppShell />);
    await act(settle);
    const tab = (name: string) => screen.getByRole("tab", { name });
    const press = (key: string) => fireEvent.keyDown(document.activeElement as HTMLElement, { key });
    tab("文本翻译").focus();

    const steps: Array<[string, string]> = [
      ["ArrowRight", "文档翻译"],
      ["ArrowRight", "设置"],
      ["ArrowRight", "文本翻译"],
      ["ArrowLeft", "设置"],
      ["Home", "文本翻译"],
      ["End", "设置"],
    ];
    for (const [key, name] of steps) {
      press(key);
      expect([document.activeElement, useShellStore.getState().activeTab]).toEqual([tab(name), tabIdOf(name)]);
      // One tab in the Tab order: the chosen one.
      const inTabOrder = [...(screen.getAllByRole("tablist")[0]?.querySelectorAll("[tabindex='0']") ?? [])];
      expect(inTabOrder).toEqual([tab(name)]);
      expect(screen.getByRole("tabpanel", { name })).toBeTruthy();
    }

    // The settings sections are a vertical tab list of their own.
    const section = (name: string) => screen.getByRole("tab", { name });
    section("模型管理").focus();
    press("ArrowDown");
    expect(document.activeElement).toBe(section("外观主题"));
    expect(screen.getByRole("tabpanel", { name: "外观主题" }).textContent).toContain("主题类型");
    press("ArrowUp");
    press("ArrowUp");
    expect(document.activeElement).toBe(section("关于"));
  });
});

const tabIdOf = (name: string) => ({ 文本翻译: "chat", 文档翻译: "doc", 设置: "settings" })[name];

describe("window buttons", () => {
  it("maximises and restores by asking the window, with the matching button", async () => {
    systemScheme(false);
    render(<AppShell />);
    fireEvent.click(screen.getByLabelText("最大化"));
    await act(settle);
    expect(screen.getByLabelText("还原")).toBeTruthy();
    maximized = false;
    fireEvent.click(screen.getByLabelText("还原"));
    await act(settle);
    expect(host.log.filter((line) => /window_(un)?maximize$/.test(line))).toEqual([
      "invoke window_maximize",
      "invoke window_maximize",
    ]);
    expect(screen.getByLabelText("还原")).toBeTruthy();
  });

  it("starts a window drag only from the drag regions", () => {
    systemScheme(false);
    render(<AppShell />);
    fireEvent.mouseDown(screen.getByText("Vellumbird"));
    fireEvent.mouseDown(screen.getByRole("tab", { name: "设置" }));
    fireEvent.mouseDown(screen.getByLabelText("最小化"));
    expect(host.argsOf("window_start_drag")).toHaveLength(1);
  });

  it.each([
    ["彻底退出", "invoke exit"],
    ["最小化到托盘", "invoke window_hide"],
  ])("the close dialog's %s closes it and ends with %s", async (choice, command) => {
    systemScheme(false);
    render(<AppShell />);
    fireEvent.click(screen.getByLabelText("关闭"));
    expect(screen.getByText("你想将程序最小化到托盘以保持后台运行，还是彻底退出程序？")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: choice }));
    await act(settle);
    expect(screen.queryByText("关闭应用")).toBeNull();
    // The shell tells the host its interface language at start, whenever that answer comes.
    expect(host.log.filter((line) => line !== "invoke set_interface_language").at(-1)).toBe(command);
    if (choice === "彻底退出") expect(host.argsOf("exit")).toEqual([{ code: 0 }]);
  });

  it("closes the close dialog on Escape and neither quits nor hides", async () => {
    systemScheme(false);
    render(<AppShell />);
    fireEvent.click(screen.getByLabelText("关闭"));
    fireEvent.keyDown(document, { key: "Escape" });
    await act(settle);
    expect(screen.queryByText("关闭应用")).toBeNull();
    expect(host.log.filter((line) => line === "invoke exit" || line === "invoke window_hide")).toEqual([]);
  });

  const closeBy = async (choice: string, remember = false) => {
    fireEvent.click(screen.getByLabelText("关闭"));
    if (remember) fireEvent.click(screen.getByRole("checkbox", { name: /记住我的选择/ }));
    fireEvent.click(screen.getByRole("button", { name: choice }));
    await act(settle);
  };
  const windowCalls = () =>
    host.log.filter((line) => ["invoke exit", "invoke window_hide", "invoke window_minimize"].includes(line));

  it("without a tray, 最小化到托盘 minimises instead of hiding and says so once", async () => {
    useSettingsStore.setState({ closeAction: "ask", trayMissingNoticeSeen: false });
    useShellStore.setState({ trayMissing: false });
    host.answer({ tray_host: () => "none" });
    systemScheme(false);
    render(<AppShell />);
    await closeBy("最小化到托盘");
    expect(windowCalls()).toEqual(["invoke window_minimize"]);
    expect(screen.getByRole("status").textContent).toMatch(/没有系统托盘.*最小化到了任务栏.*再次启动本程序/);
    fireEvent.click(screen.getByRole("button", { name: "知道了" }));
    expect(screen.queryByText(/没有系统托盘/)).toBeNull();
    await closeBy("最小化到托盘");
    expect(windowCalls()).toEqual(["invoke window_minimize", "invoke window_minimize"]);
    expect(screen.queryByText(/没有系统托盘/)).toBeNull();
  });

  it("a remembered choice is done by the close button without asking, until the settings say ask", async () => {
    useSettingsStore.setState({ closeAction: "ask" });
    systemScheme(false);
    render(<AppShell />);
    await closeBy("最小化到托盘"); // not remembered
    expect(useSettingsStore.getState().closeAction).toBe("ask");
    await closeBy("最小化到托盘", true);
    expect(useSettingsStore.getState().closeAction).toBe("tray");
    expect(windowCalls()).toEqual(["invoke window_hide", "invoke window_hide"]);

    fireEvent.click(screen.getByLabelText("关闭"));
    await act(settle);
    expect(screen.queryByText("关闭应用")).toBeNull();
    expect(windowCalls()).toEqual(["invoke window_hide", "invoke window_hide", "invoke window_hide"]);

    act(() => useSettingsStore.getState().setCloseAction("exit"));
    fireEvent.click(screen.getByLabelText("关闭"));
    await act(settle);
    expect(windowCalls().at(-1)).toBe("invoke exit");
    expect(host.argsOf("exit")).toEqual([{ code: 0 }]);
    useSettingsStore.setState({ closeAction: "ask" });
  });
});

describe("theme", () => {
  it.each([
    ["system", false, "emerald"],
    ["system", true, "dim"],
    ["dark", false, "dim"],
    ["light", true, "emerald"],
    ["sepia", true, "emerald"],
  ])("mode %j with a dark system preference %s wears %j", (themeMode, dark, expected) => {
    expect(chooseTheme({ themeMode, lightTheme: "emerald", darkTheme: "dim" }, dark)).toBe(expected);
  });

  it("follows the system preference live in system mode", () => {
    const scheme = systemScheme(false);
    render(<AppShell />);
    expect(theme()).toBe("emerald");
    scheme.set(true);
    expect(theme()).toBe("dim");
    scheme.set(false);
    expect(theme()).toBe("emerald");
  });

  it("ignores the system preference in light mode, and stops listening", () => {
    const scheme = systemScheme(false);
    render(<AppShell />);
    act(() => useSettingsStore.getState().setThemeMode("light"));
    expect(scheme.listeners()).toBe(0);
    scheme.set(true);
    expect(theme()).toBe("emerald");
  });

  it("applies a changed light theme only once the mode selects it", () => {
    systemScheme(false);
    render(<AppShell />);
    act(() => useSettingsStore.getState().setThemeMode("dark"));
    act(() => useSettingsStore.getState().setLightTheme("cupcake"));
    expect(theme()).toBe("dim");
    act(() => useSettingsStore.getState().setThemeMode("system"));
    expect(theme()).toBe("cupcake");
  });
});
