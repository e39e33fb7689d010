// The "桌面" section: the global shortcut's current state and the combination
// the user wants (kept with the other settings and registered by the host at
// once and at every start), and what the title bar's close button does.

import { useState } from "react";
import { useSettingsStore } from "../../state";
import { DEFAULT_SHORTCUT, type CloseAction } from "../../state/settings/initialState";
import { settingsSelectors } from "../../state/settings/selectors";
import { useShortcutStore } from "../../shell/shortcutStore";
import type { ShortcutStatus } from "../../host/desktop";

function stateText(status: ShortcutStatus | null): string {
  if (!status) return "正在询问宿主……";
  switch (status.state) {
    case "pending":
      return `正在等待桌面确认 ${status.accelerator}……`;
    case "active":
      return status.how === "portal"
        ? `${status.accelerator} 可用（由桌面的全局快捷键服务分配，按键也可在系统设置中调整）`
        : status.how === "xwayland"
          ? `${status.accelerator} 可用，但只在 X 程序获得焦点时有效（Wayland 桌面未提供全局快捷键服务）`
          : `${status.accelerator} 可用`;
    case "taken":
      return `${status.accelerator} 已被其他程序占用`;
    case "unavailable":
      return `当前会话无法注册全局快捷键（${status.detail}）`;
  }
}

export function ShortcutPage() {
  const chosen = useSettingsStore(settingsSelectors.globalShortcut);
  const setChosen = useSettingsStore((s) => s.setGlobalShortcut);
  const status = useShortcutStore((s) => s.status);
  const error = useShortcutStore((s) => s.error);
  const choose = useShortcutStore((s) => s.choose);
  const [draft, setDraft] = useState(chosen);
  const closeAction = useSettingsStore(settingsSelectors.closeAction);
  const setCloseAction = useSettingsStore((s) => s.setCloseAction);

  const apply = async (accelerator: string) => {
    if (await choose(accelerator)) {
      setChosen(accelerator.trim());
      setDraft(accelerator.trim());
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <h3 className="text-lg font-bold">全局快捷键</h3>
      <p className="text-sm text-base-content/75">在任何程序中按下它即可显示或隐藏本窗口。</p>
      <p data-shortcut-state={status?.state ?? "unknown"} className="text-sm">
        当前状态：{stateText(status)}
      </p>
      <form
        className="flex flex-wrap items-center gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          void apply(draft);
        }}
      >
        <input
          className="input input-bordered w-64"
          placeholder="例如 Ctrl+Alt+T"
          aria-label="全局快捷键"
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
        />
        <button type="submit" className="btn btn-primary">
          应用
        </button>
        <button type="button" className="btn btn-ghost" onClick={() => void apply(DEFAULT_SHORTCUT)}>
          恢复 {DEFAULT_SHORTCUT}
        </button>
      </form>
      {error !== "" && (
        <p role="alert" className="text-sm text-error">
          {error}
        </p>
      )}
      <p className="text-xs text-base-content/75">
        可用 Ctrl、Alt、Shift、Super 与 A–Z、0–9、F1–F24、Space 组合，至少含 Ctrl、Alt 或 Super 之一。
      </p>

      <h3 className="mt-4 text-lg font-bold">关闭按钮</h3>
      <label className="flex items-center gap-2">
        <span className="text-sm">标题栏的关闭按钮</span>
        <select
          className="select select-bordered w-56"
          aria-label="关闭按钮"
          value={closeAction}
          onChange={(event) => setCloseAction(event.target.value as CloseAction)}
        >
          <option value="ask">每次询问</option>
          <option value="tray">最小化到托盘</option>
          <option value="exit">彻底退出</option>
        </select>
      </label>
      <p className="text-xs text-base-content/75">
        没有系统托盘时，“最小化到托盘”会把窗口最小化到任务栏；再次启动本程序也会显示窗口。
      </p>
    </div>
  );
}
