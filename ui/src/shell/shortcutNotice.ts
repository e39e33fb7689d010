// What the window says once about the global shortcut: whether it works and
// how to change it. A notice is shown until the user has read it; the same
// status at a later start says nothing again, a different one speaks anew.

import type { ShortcutStatus } from "../host/desktop";

export interface ShortcutNotice {
  /** Names the status it speaks of; stored once the user has read it. */
  readonly key: string;
  readonly tone: "info" | "warning";
  readonly text: string;
}

const WHERE_TO_CHANGE = "可在“设置 → 桌面”中更改。";

/** The notice for `status`, or null while the desktop has not answered yet. */
export function shortcutNotice(status: ShortcutStatus): ShortcutNotice | null {
  const key = `${status.state}|${status.how}|${status.accelerator}`;
  switch (status.state) {
    case "pending":
      return null;
    case "active":
      return {
        key,
        tone: "info",
        text:
          status.how === "portal"
            ? `全局快捷键 ${status.accelerator} 已由桌面分配：在任何程序中按下它即可显示或隐藏本窗口。按键可在系统的快捷键设置中调整，${WHERE_TO_CHANGE}`
            : status.how === "xwayland"
              ? `全局快捷键 ${status.accelerator} 只在本窗口（或其他 X 程序）获得焦点时有效：当前 Wayland 桌面没有提供全局快捷键服务。窗口隐藏后，请通过托盘图标或再次启动本程序来显示它。${WHERE_TO_CHANGE}`
              : `全局快捷键 ${status.accelerator} 可用：在任何程序中按下它即可显示或隐藏本窗口。${WHERE_TO_CHANGE}`,
      };
    case "taken":
      return {
        key,
        tone: "warning",
        text: `全局快捷键 ${status.accelerator} 已被其他程序占用，本程序无法使用它。可在“设置 → 桌面”中换一个组合。`,
      };
    case "unavailable":
      return {
        key,
        tone: "warning",
        text: `当前桌面会话无法注册全局快捷键 ${status.accelerator}（${status.detail || "未知原因"}）。请通过托盘图标，或再次启动本程序来显示窗口。`,
      };
  }
}
