// The "桌面" section: the global shortcut's current state and the combination
// the user wants (kept with the other settings and registered by the host at
// once and at every start), and what the title bar's close button does.

import { useState } from "react";
import { useSettingsStore } from "../../state";
import { DEFAULT_SHORTCUT, type CloseAction } from "../../state/settings/initialState";
import { settingsSelectors } from "../../state/settings/selectors";
import { useShortcutStore } from "../../shell/shortcutStore";
import type { ShortcutStatus } from "../../host/desktop";
import { t, useTranslation } from "../../i18n";

function stateText(status: ShortcutStatus | null): string {
  if (!status) return t("settings.shortcut.asking");
  const { accelerator } = status;
  switch (status.state) {
    case "pending":
      return t("settings.shortcut.pending", { accelerator });
    case "active":
      return status.how === "portal"
        ? t("settings.shortcut.activePortal", { accelerator })
        : status.how === "xwayland"
          ? t("settings.shortcut.activeXwayland", { accelerator })
          : t("settings.shortcut.active", { accelerator });
    case "taken":
      return t("settings.shortcut.taken", { accelerator });
    case "unavailable":
      return t("settings.shortcut.unavailable", { detail: status.detail });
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
  const { t } = useTranslation();

  const apply = async (accelerator: string) => {
    if (await choose(accelerator)) {
      setChosen(accelerator.trim());
      setDraft(accelerator.trim());
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <h3 className="text-lg font-bold">{t("settings.shortcut.heading")}</h3>
      <p className="text-sm text-base-content/75">{t("settings.shortcut.intro")}</p>
      <p data-shortcut-state={status?.state ?? "unknown"} className="text-sm">
        {t("settings.shortcut.state", { state: stateText(status) })}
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
          placeholder={t("settings.shortcut.placeholder")}
          aria-label={t("settings.shortcut.heading")}
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
        />
        <button type="submit" className="btn btn-primary">
          {t("settings.shortcut.apply")}
        </button>
        <button type="button" className="btn btn-ghost" onClick={() => void apply(DEFAULT_SHORTCUT)}>
          {t("settings.shortcut.restore", { shortcut: DEFAULT_SHORTCUT })}
        </button>
      </form>
      {error !== "" && (
        <p role="alert" className="text-sm text-error">
          {t("errors.shortcutRejected", { error })}
        </p>
      )}
      <p className="text-xs text-base-content/75">{t("settings.shortcut.rules")}</p>

      <h3 className="mt-4 text-lg font-bold">{t("settings.shortcut.closeButtonHeading")}</h3>
      <label className="flex items-center gap-2">
        <span className="text-sm">{t("settings.shortcut.closeButtonLabel")}</span>
        <select
          className="select select-bordered w-56"
          aria-label={t("settings.shortcut.closeButton")}
          value={closeAction}
          onChange={(event) => setCloseAction(event.target.value as CloseAction)}
        >
          <option value="ask">{t("settings.shortcut.ask")}</option>
          <option value="tray">{t("settings.shortcut.tray")}</option>
          <option value="exit">{t("settings.shortcut.exit")}</option>
        </select>
      </label>
      <p className="text-xs text-base-content/75">{t("settings.shortcut.noTray")}</p>
    </div>
  );
}
