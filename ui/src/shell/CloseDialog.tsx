// The title bar's close button asks: hide to the tray, or quit.

import { useShellStore, shellSelectors } from "./store";
import { ConfirmDialog } from "./ConfirmDialog";
import { windowCommands } from "./windowCommands";

export function CloseDialog() {
  const isOpen = useShellStore(shellSelectors.closeDialogOpen);
  const setOpen = useShellStore((s) => s.setCloseDialogOpen);
  return (
    <ConfirmDialog
      isOpen={isOpen}
      title="关闭应用"
      message="你想将程序最小化到托盘以保持后台运行，还是彻底退出程序？"
      confirmText="彻底退出"
      cancelText="最小化到托盘"
      isDanger
      onConfirm={() => {
        setOpen(false);
        void windowCommands.exit(0);
      }}
      onCancel={() => {
        setOpen(false);
        void windowCommands.hide();
      }}
      onClose={() => setOpen(false)}
    />
  );
}
