// The title bar's close button asks: hide to the tray, or quit; the choice
// can be remembered, and the button then does it without asking (settings →
// 桌面 changes it back).

import { useState } from "react";
import { useSettingsStore } from "../state";
import type { CloseAction } from "../state/settings/initialState";
import { useShellStore, shellSelectors } from "./store";
import { ConfirmDialog } from "./ConfirmDialog";
import { windowCommands } from "./windowCommands";

/** What the close button does for `action`: ask (opens the dialog), go to the tray, or exit. */
export function closeWindow(action: CloseAction): void {
  if (action === "exit") void windowCommands.exit(0);
  else if (action === "tray") void windowCommands.toTray();
  else useShellStore.getState().setCloseDialogOpen(true);
}

export function CloseDialog() {
  const isOpen = useShellStore(shellSelectors.closeDialogOpen);
  const setOpen = useShellStore((s) => s.setCloseDialogOpen);
  const setCloseAction = useSettingsStore((s) => s.setCloseAction);
  const [remember, setRemember] = useState(false);
  const choose = (action: Exclude<CloseAction, "ask">) => {
    setOpen(false);
    if (remember) setCloseAction(action);
    setRemember(false);
    closeWindow(action);
  };
  return (
    <ConfirmDialog
      isOpen={isOpen}
      title="关闭应用"
      message="你想将程序最小化到托盘以保持后台运行，还是彻底退出程序？"
      confirmText="彻底退出"
      cancelText="最小化到托盘"
      isDanger
      onConfirm={() => choose("exit")}
      onCancel={() => choose("tray")}
      onClose={() => {
        setOpen(false);
        setRemember(false);
      }}
    >
      <label className="label cursor-pointer justify-start gap-2">
        <input
          type="checkbox"
          className="checkbox checkbox-sm"
          checked={remember}
          onChange={(event) => setRemember(event.target.checked)}
        />
        <span>记住我的选择（可在“设置 → 桌面”中更改）</span>
      </label>
    </ConfirmDialog>
  );
}
