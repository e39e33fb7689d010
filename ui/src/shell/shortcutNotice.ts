// What the window says once about the global shortcut: whether it works and
// how to change it. A notice is shown until the user has read it; the same
// status at a later start says nothing again, a different one speaks anew.

import type { ShortcutStatus } from "../host/desktop";
import { t } from "../i18n";

export interface ShortcutNotice {
  /** Names the status it speaks of; stored once the user has read it. */
  readonly key: string;
  readonly tone: "info" | "warning";
  readonly text: string;
}

/** The notice for `status`, or null while the desktop has not answered yet. */
export function shortcutNotice(status: ShortcutStatus): ShortcutNotice | null {
  const key = `${status.state}|${status.how}|${status.accelerator}`;
  const { accelerator } = status;
  const whereToChange = t("shell.shortcutNotice.whereToChange");
  switch (status.state) {
    case "pending":
      return null;
    case "active":
      return {
        key,
        tone: "info",
        text:
          status.how === "portal"
            ? t("shell.shortcutNotice.portal", { accelerator, whereToChange })
            : status.how === "xwayland"
              ? t("shell.shortcutNotice.xwayland", { accelerator, whereToChange })
              : t("shell.shortcutNotice.active", { accelerator, whereToChange }),
      };
    case "taken":
      return {
        key,
        tone: "warning",
        text: t("shell.shortcutNotice.taken", { accelerator }),
      };
    case "unavailable":
      return {
        key,
        tone: "warning",
        text: t("shell.shortcutNotice.unavailable", {
          accelerator,
          detail: status.detail || t("shell.shortcutNotice.unknownReason"),
        }),
      };
  }
}
