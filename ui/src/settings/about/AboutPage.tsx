// The "about" section: the product and its version, the update check (on
// every opening while the setting "检查更新" allows it, and on demand), the two
// cards and the footer.

import { AlertCircle, Check, CheckCircle2, Copy, Download, RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { useSettingsStore } from "../../state";
import { settingsSelectors } from "../../state/settings/selectors";
import { CONTACT_HANDLE, createAboutStore, type AboutStore } from "./store";
import { useTranslation } from "../../i18n";

/** The role and organisation are catalogue keys. */
export const MAKER = {
  name: "The Vellumbird team",
  role: "settings.about.makerRole",
  organisation: "settings.about.makerOrganisation",
};

function UpdateArea({ about }: { about: AboutStore }) {
  const update = useStore(about, (s) => s.update);
  const status = useStore(about, (s) => s.status);
  const checking = useStore(about, (s) => s.checking);
  const autoCheck = useSettingsStore(settingsSelectors.checkForUpdates);
  const { t } = useTranslation();
  if (update) {
    return (
      <div data-update="" className="flex w-full flex-col gap-3 rounded-box border border-primary bg-primary/10 p-4">
        <p className="font-bold text-primary">{t("settings.about.newVersion", { version: update.version })}</p>
        <pre className="max-h-48 overflow-y-auto whitespace-pre-wrap break-words rounded bg-base-200 p-3 font-mono text-sm">
          {update.notes}
        </pre>
        <button type="button" className="btn btn-primary self-start" onClick={() => void about.getState().openUpdate()}>
          <Download aria-hidden="true" className="size-4" />
          {t("settings.about.updateNow")}
        </button>
      </div>
    );
  }
  return (
    <p data-status={status} className="flex h-6 items-center gap-1 text-sm">
      {status === "latest" && (
        <span className="flex items-center gap-1 text-success">
          <CheckCircle2 aria-hidden="true" className="size-4" />
          {t("settings.about.latest")}
        </span>
      )}
      {status === "idle" && !autoCheck && !checking && (
        <span className="text-base-content/75">{t("settings.about.autoCheckOff")}</span>
      )}
      {status === "error" && (
        <span className="flex items-center gap-1 text-error">
          <AlertCircle aria-hidden="true" className="size-4" />
          {t("settings.about.checkFailed")}
        </span>
      )}
    </p>
  );
}

function IntroCard() {
  const engines = ["Ollama", "vllm", "LM Studio"];
  const { t } = useTranslation();
  return (
    <div className="card flex-1 border border-base-300 bg-base-100">
      <div className="card-body gap-3">
        <h4 className="card-title text-base">{t("settings.about.introHeading")}</h4>
        <p className="text-sm leading-relaxed">
          <strong>Vellumbird</strong>
          {t("settings.about.introProduct")}
        </p>
        <div className="divider my-0" />
        <p className="text-sm leading-relaxed">
          {t("settings.about.enginesBefore")}
          {engines.map((engine, i) => (
            <span key={engine}>
              {i > 0 && t("settings.about.enginesSeparator")}
              <span className="badge badge-sm badge-outline mx-0.5">{engine}</span>
            </span>
          ))}
          {t("settings.about.enginesAfter")}
          <strong>{t("settings.about.local")}</strong>
          {t("settings.about.localEnd")}
        </p>
      </div>
    </div>
  );
}

function MakerCard({ about }: { about: AboutStore }) {
  const copied = useStore(about, (s) => s.copied);
  const { t } = useTranslation();
  return (
    <div className="card flex-1 border border-base-300 bg-base-100">
      <div className="card-body gap-3">
        <h4 className="card-title text-base">{t("settings.about.makerHeading")}</h4>
        <div>
          <p className="text-xs text-base-content/75">{t("settings.about.developer")}</p>
          <p className="flex items-center gap-2">
            <span className="font-bold">{MAKER.name}</span>
            <span className="badge badge-sm badge-primary">{t(MAKER.role)}</span>
          </p>
          <p className="text-sm text-base-content/75">{t(MAKER.organisation)}</p>
        </div>
        <div>
          <p className="text-xs text-base-content/75">{t("settings.about.contact")}</p>
          <div className="flex items-center gap-2">
            <code className="rounded bg-base-200 px-2 py-1 font-mono">{CONTACT_HANDLE}</code>
            <button type="button" className="btn btn-xs" onClick={() => void about.getState().copyContact()}>
              {copied ? (
                <Check aria-hidden="true" className="size-3" />
              ) : (
                <Copy aria-hidden="true" className="size-3" />
              )}
              {copied ? t("common.copied") : t("common.copy")}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}

export function AboutPage() {
  const [about] = useState(() => createAboutStore());
  const version = useStore(about, (s) => s.version);
  const checking = useStore(about, (s) => s.checking);
  const { t } = useTranslation();

  useEffect(() => {
    void about.getState().open();
    return () => about.getState().dispose();
  }, [about]);

  return (
    <div className="flex flex-col items-center gap-6">
      <img src="/Vellumbird.png" alt="" className="size-24 rounded-3xl border border-base-300 shadow" />
      <h3 className="text-4xl font-black">Vellumbird</h3>
      <p className="flex items-center gap-2 text-base-content/75">
        <span data-version="">{`v${version}`}</span>
        <button
          type="button"
          className="btn btn-circle btn-ghost btn-xs"
          title={t("settings.about.checkForUpdates")}
          aria-label={t("settings.about.checkForUpdates")}
          disabled={checking}
          onClick={() => void about.getState().checkForUpdate(true)}
        >
          <RefreshCw aria-hidden="true" className={`size-3 ${checking ? "animate-spin" : ""}`} />
        </button>
      </p>
      <UpdateArea about={about} />
      <div className="flex w-full flex-col gap-4 md:flex-row">
        <IntroCard />
        <MakerCard about={about} />
      </div>
      <p className="text-xs text-base-content/75">{`© ${new Date().getFullYear()} ${MAKER.name}`}</p>
    </div>
  );
}
