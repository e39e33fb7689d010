// The title bar's close button asks: hide to the tray, or quit; the choice
// can be remembered, and the button then does it without asking (settings →
// 桌面 changes it back).

import { useState } from "react";
import { useSettingsStore } from "../state";
import type { CloseAction } from "../state/settings/initialState";
import { useShellStore, shellSelectors } from "./store";
import { ConfirmDialog } from "./ConfirmDialog";
import { windowCommands } from "./windowCommands";
import { useTranslation } from "../i18n";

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
  const { t } = useTranslation();
  const choose = (action: Exclude<CloseAction, "ask">) => {
    setOpen(false);
    if (remember) setCloseAction(action);
    setRemember(false);
    closeWindow(action);
  };
  return (
    <ConfirmDialog
      isOpen={isOpen}
      title={t("shell.closeDialog.title")}
      message={t("shell.closeDialog.message")}
      confirmText={t("shell.closeDialog.quit")}
      cancelText={t("shell.closeDialog.toTray")}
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
        <span>{t("shell.closeDialog.remember")}</span>
      </label>
    </ConfirmDialog>
  );
}
