import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ShortcutStatus } from "../host/desktop";
import { useSettingsStore } from "../state";
import { initialSettings } from "../state/settings/initialState";
import { scriptHost, type ScriptedHost } from "../testing/scriptedHost";
import { showInLanguage } from "../i18n";
import { ShortcutPage } from "../settings/shortcut/ShortcutPage";
import { ShortcutNotice } from "./ShortcutNotice";
import { shortcutNotice } from "./shortcutNotice";
import { createShortcutStore, useShortcutStore } from "./shortcutStore";

vi.mock("../host", () => ({ invoke: vi.fn(), listen: vi.fn() }));

const status = (over: Partial<ShortcutStatus>): ShortcutStatus => ({
  state: "active",
  accelerator: "Alt+S",
  how: "x11",
  detail: "",
  ...over,
});

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

describe("the shortcut notice's words", () => {
  it("says whether the shortcut works and how to change it, and nothing while the desktop has not answered", () => {
    expect(shortcutNotice(status({ state: "pending" }))).toBeNull();
    const cases: Array<[Partial<ShortcutStatus>, "info" | "warning", RegExp]> = [
      [{}, "info", /Alt\+S 可用.*设置 → 桌面/],
      [{ how: "portal", accelerator: "Press Alt+S" }, "info", /Press Alt\+S 已由桌面分配.*系统的快捷键设置/],
      [{ how: "xwayland" }, "info", /Alt\+S 只在本窗口.*获得焦点时有效.*再次启动本程序/],
      [{ state: "taken" }, "warning", /Alt\+S 已被其他程序占用.*设置 → 桌面/],
      [{ state: "unavailable", how: "none", detail: "no X display" }, "warning", /无法注册.*no X display.*托盘图标/],
    ];
    for (const [over, tone, text] of cases) {
      const notice = shortcutNotice(status(over));
      expect(notice?.tone).toBe(tone);
      expect(notice?.text).toMatch(text);
    }
    // A different status is a different notice; the same status is the same one.
    const keys = cases.map(([over]) => shortcutNotice(status(over))?.key);
    expect(new Set(keys).size).toBe(cases.length);
    expect(shortcutNotice(status({}))?.key).toBe(shortcutNotice(status({}))?.key);
  });
});

describe("the shortcut store", () => {
  let host: ScriptedHost;
  beforeEach(() => {
    host = scriptHost({
      shortcut_status: () => status({}),
      shortcut_set: (args) => {
        if (args?.accelerator === "Hyper+S") throw "“Hyper” 不是修饰键";
        return status({ accelerator: String(args?.accelerator) });
      },
    });
  });

  it("subscribes before it asks, and registers only a choice other than Alt+S", async () => {
    const store = createShortcutStore();
    await store.getState().start("Alt+S");
    expect(host.log).toEqual(["listen shortcut_status", "invoke shortcut_status"]);
    expect(store.getState().status?.accelerator).toBe("Alt+S");

    const chosen = createShortcutStore();
    await chosen.getState().start("Ctrl+Alt+T");
    expect(host.argsOf("shortcut_set")).toEqual([{ accelerator: "Ctrl+Alt+T" }]);
    expect(chosen.getState().status?.accelerator).toBe("Ctrl+Alt+T");
  });

  it("keeps the host's shortcut and the reason when a stored choice is refused, and follows announcements", async () => {
    const store = createShortcutStore();
    await store.getState().start("Hyper+S");
    expect(store.getState().error).toBe("“Hyper” 不是修饰键");
    expect(store.getState().status?.accelerator).toBe("Alt+S");

    host.emit("shortcut_status", status({ state: "taken" }));
    expect(store.getState().status?.state).toBe("taken");
    host.emit("shortcut_status", { state: "bogus" });
    expect(store.getState().status?.state).toBe("taken");

    expect(await store.getState().choose("Hyper+S")).toBe(false);
    expect(await store.getState().choose("Ctrl+F2")).toBe(true);
    expect(store.getState()).toMatchObject({ error: "", status: { accelerator: "Ctrl+F2" } });
  });
});

describe("the notice in the window", () => {
  beforeEach(() => {
    useSettingsStore.setState({ ...initialSettings });
    useShortcutStore.setState({ status: null, error: "" });
  });

  it("shows once per status: read, it stays away until the status changes", async () => {
    const host = scriptHost({ shortcut_status: () => status({ state: "taken" }) });
    const first = render(<ShortcutNotice />);
    await settle();
    expect(screen.getByRole("status").textContent).toMatch(/已被其他程序占用/);
    fireEvent.click(screen.getByRole("button", { name: "知道了" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(useSettingsStore.getState().shortcutNoticeSeen).not.toBe("");
    first.unmount();

    // The next start with the same status says nothing; another status speaks again.
    useShortcutStore.setState({ status: null });
    render(<ShortcutNotice />);
    await settle();
    expect(screen.queryByRole("status")).toBeNull();
    act(() => host.emit("shortcut_status", status({ state: "active" })));
    expect(screen.getByRole("status").textContent).toMatch(/Alt\+S 可用/);
  });
});

describe("a refused shortcut on the desktop page", () => {
  it.each([
    ["zh-CN", "快捷键没有应用：“Hyper” 不是修饰键。请按下面的规则换一个组合。"],
    ["en", "The shortcut was not applied: “Hyper” 不是修饰键. Choose a combination the rules below allow."],
  ] as const)("keeps the host's words inside a %s sentence", async (language, sentence) => {
    scriptHost({ shortcut_status: () => status({}) });
    await act(() => showInLanguage(language));
    try {
      act(() => useShortcutStore.setState({ error: "“Hyper” 不是修饰键" }));
      render(<ShortcutPage />);
      expect(screen.getByRole("alert").textContent).toBe(sentence);
    } finally {
      await act(() => showInLanguage("zh-CN"));
    }
  });
});
