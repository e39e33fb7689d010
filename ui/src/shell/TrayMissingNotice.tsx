// Said once: "最小化到托盘" found no tray, so the window was minimised rather
// than hidden, and how to bring it back.

import { Info } from "lucide-react";
import { useSettingsStore } from "../state";
import { settingsSelectors } from "../state/settings/selectors";
import { shellSelectors, useShellStore } from "./store";

export function TrayMissingNotice() {
  const missing = useShellStore(shellSelectors.trayMissing);
  const seen = useSettingsStore(settingsSelectors.trayMissingNoticeSeen);
  const markSeen = useSettingsStore((s) => s.setTrayMissingNoticeSeen);
  if (!missing || seen) return null;
  return (
    <div role="status" data-notice="tray" className="alert alert-info m-3 mb-0">
      <Info aria-hidden="true" className="size-5 shrink-0" />
      <span>
        桌面上没有系统托盘，所以“最小化到托盘”把窗口最小化到了任务栏，而不是隐藏。再次启动本程序或按全局快捷键也能让窗口回来。
      </span>
      <button type="button" className="btn btn-sm" onClick={() => markSeen(true)}>
        知道了
      </button>
    </div>
  );
}
