// Said once: "最小化到托盘" found no tray, so the window was minimised rather
// than hidden, and how to bring it back.

import { Info } from "lucide-react";
import { useSettingsStore } from "../state";
import { settingsSelectors } from "../state/settings/selectors";
import { shellSelectors, useShellStore } from "./store";
import { useTranslation } from "../i18n";

export function TrayMissingNotice() {
  const missing = useShellStore(shellSelectors.trayMissing);
  const seen = useSettingsStore(settingsSelectors.trayMissingNoticeSeen);
  const markSeen = useSettingsStore((s) => s.setTrayMissingNoticeSeen);
  const { t } = useTranslation();
  if (!missing || seen) return null;
  return (
    <div role="status" data-notice="tray" className="alert alert-info m-3 mb-0">
      <Info aria-hidden="true" className="size-5 shrink-0" />
      <span>{t("shell.trayMissing")}</span>
      <button type="button" className="btn btn-sm" onClick={() => markSeen(true)}>
        {t("common.gotIt")}
      </button>
    </div>
  );
}
