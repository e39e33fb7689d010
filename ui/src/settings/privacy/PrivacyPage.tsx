// The "隐私与网络" section: whether finished translations are kept, and
// whether the About page may ask the release server for a newer version on
// its own. Turning the history off deletes what is kept, so it is asked first.

import { useState } from "react";
import { createStore, useStore } from "zustand";
import { useSettingsStore } from "../../state";
import { settingsSelectors } from "../../state/settings/selectors";
import { ConfirmDialog } from "../../shell/ConfirmDialog";
import { useTranslation } from "../../i18n";

const createPrivacyPageStore = () =>
  createStore<{ askingHistoryOff: boolean; ask(asking: boolean): void }>()((set) => ({
    askingHistoryOff: false,
    ask: (askingHistoryOff) => set({ askingHistoryOff }),
  }));

function Toggle(props: { label: string; checked: boolean; onChange(checked: boolean): void; children: string }) {
  return (
    <label className="flex cursor-pointer items-start gap-3">
      <input
        type="checkbox"
        className="toggle toggle-primary mt-0.5"
        aria-label={props.label}
        checked={props.checked}
        onChange={(event) => props.onChange(event.target.checked)}
      />
      <span className="flex flex-col gap-1">
        <span className="font-semibold">{props.label}</span>
        <span className="text-sm text-base-content/75">{props.children}</span>
      </span>
    </label>
  );
}

export function PrivacyPage() {
  const [page] = useState(createPrivacyPageStore);
  const asking = useStore(page, (s) => s.askingHistoryOff);
  const keepHistory = useSettingsStore(settingsSelectors.keepHistory);
  const kept = useSettingsStore((s) => s.history.length);
  const setKeepHistory = useSettingsStore((s) => s.setKeepHistory);
  const checkForUpdates = useSettingsStore(settingsSelectors.checkForUpdates);
  const setCheckForUpdates = useSettingsStore((s) => s.setCheckForUpdates);
  const { t } = useTranslation();

  const changeKeepHistory = (keep: boolean) => {
    if (!keep && kept > 0) page.getState().ask(true);
    else setKeepHistory(keep);
  };
  const answer = (turnOff: boolean) => {
    if (turnOff) setKeepHistory(false);
    page.getState().ask(false);
  };

  return (
    <div className="flex flex-col gap-6">
      <section className="flex flex-col gap-3">
        <h3 className="text-lg font-bold">{t("settings.privacy.historyHeading")}</h3>
        <Toggle label={t("settings.privacy.keepHistory")} checked={keepHistory} onChange={changeKeepHistory}>
          {keepHistory ? t("settings.privacy.keptNow", { count: kept }) : t("settings.privacy.keepNothing")}
        </Toggle>
      </section>
      <section className="flex flex-col gap-3">
        <h3 className="text-lg font-bold">{t("settings.privacy.networkHeading")}</h3>
        <Toggle label={t("settings.privacy.checkForUpdates")} checked={checkForUpdates} onChange={setCheckForUpdates}>
          {checkForUpdates ? t("settings.privacy.checkOnOpen") : t("settings.privacy.checkOnDemand")}
        </Toggle>
        <p className="text-sm text-base-content/75">{t("settings.privacy.onlyService")}</p>
      </section>
      <ConfirmDialog
        isOpen={asking}
        title={t("settings.privacy.historyOffTitle")}
        message={t("settings.privacy.historyOffMessage", { count: kept })}
        confirmText={t("settings.privacy.historyOffConfirm")}
        isDanger
        onConfirm={() => answer(true)}
        onCancel={() => answer(false)}
        onClose={() => answer(false)}
      />
    </div>
  );
}
