// The one-time notice about the global shortcut, above the active view: it
// says whether the shortcut works and how to change it, until the user has
// read it. Starting it also applies the user's chosen combination.

import { Keyboard } from "lucide-react";
import { useEffect, useRef } from "react";
import { useSettingsStore } from "../state";
import { settingsSelectors } from "../state/settings/selectors";
import { shortcutNotice } from "./shortcutNotice";
import { useShortcutStore } from "./shortcutStore";
import { useTranslation } from "../i18n";

export function ShortcutNotice() {
  const status = useShortcutStore((s) => s.status);
  const seen = useSettingsStore(settingsSelectors.shortcutNoticeSeen);
  const markSeen = useSettingsStore((s) => s.setShortcutNoticeSeen);
  const { t } = useTranslation();
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void useShortcutStore.getState().start(useSettingsStore.getState().globalShortcut);
  }, []);

  const notice = status ? shortcutNotice(status) : null;
  if (!notice || notice.key === seen) return null;
  return (
    <div
      role="status"
      data-notice="shortcut"
      className={`alert m-3 mb-0 ${notice.tone === "warning" ? "alert-warning" : "alert-info"}`}
    >
      <Keyboard aria-hidden="true" className="size-5 shrink-0" />
      <span>{notice.text}</span>
      <button type="button" className="btn btn-sm" onClick={() => markSeen(notice.key)}>
        {t("common.gotIt")}
      </button>
    </div>
  );
}
