// The text workspace's toolbar: model label, language bar, the "历史" button
// with its dialog, the "配置" button with its panel, and the translate button.

import { History, Languages, SlidersHorizontal, Square } from "lucide-react";
import { useId } from "react";
import { useModelStore } from "../../state";
import { modelSelectors } from "../../state/models/selectors";
import { ConfigPanel } from "./ConfigPanel";
import { useTextWorkspace } from "./context";
import { HistoryDialog } from "./HistoryDialog";
import { currentModelName, modelLabel } from "./labels";
import { LanguageBar } from "./LanguageBar";
import { textSelectors } from "./selectors";
import { useServiceProblem } from "../ServiceNotice";
import { useTranslation } from "../../i18n";

function ModelLabel() {
  const visible = useModelStore(modelSelectors.visibleModels);
  const currentModelId = useModelStore(modelSelectors.currentModelId);
  return (
    <span className="min-w-0 max-w-48 truncate font-mono text-xs uppercase text-base-content/75">
      {modelLabel(currentModelName(visible, currentModelId))}
    </span>
  );
}

function TranslateButton() {
  const translating = useTextWorkspace(textSelectors.translating);
  const canTranslate = useTextWorkspace(textSelectors.canTranslate);
  const translate = useTextWorkspace((s) => s.translate);
  const noModel = useModelStore((s) => s.currentModelId === null);
  const problem = useServiceProblem();
  const { t } = useTranslation();
  const Icon = translating ? Square : Languages;
  // Without a model nothing can be sent: the button says why instead.
  const blocked = !translating && noModel;
  const shortcutId = useId();
  const why = blocked && problem ? t("text.toolbar.cannotTranslate", { what: problem.what }) : null;
  // The description lies beside the button, so the button's own text stays its label.
  return (
    <>
      <button
        type="button"
        aria-label={translating ? t("a11y.stop") : t("a11y.translate")}
        aria-keyshortcuts={translating ? "Escape" : "Control+Enter"}
        aria-describedby={shortcutId}
        title={why ?? t("text.toolbar.shortcut")}
        className={`btn btn-sm ${translating ? "btn-error" : "btn-primary"}`}
        disabled={!canTranslate || blocked}
        onClick={translate}
      >
        <Icon aria-hidden="true" className="size-4" />
        <span className="hidden md:inline">{translating ? t("text.toolbar.stop") : t("text.toolbar.translate")}</span>
      </button>
      <span id={shortcutId} hidden>
        {why ?? t("a11y.translateShortcut")}
      </span>
    </>
  );
}

function HistoryButton() {
  const setHistoryOpen = useTextWorkspace((s) => s.setHistoryOpen);
  const { t } = useTranslation();
  return (
    <>
      <button
        type="button"
        aria-label={t("text.toolbar.history")}
        className="btn btn-sm btn-ghost"
        onClick={() => setHistoryOpen(true)}
      >
        <History aria-hidden="true" className="size-4" />
        <span className="hidden sm:inline">{t("text.toolbar.history")}</span>
      </button>
      <HistoryDialog />
    </>
  );
}

export function Toolbar() {
  const configOpen = useTextWorkspace(textSelectors.configOpen);
  const toggleConfig = useTextWorkspace((s) => s.toggleConfig);
  const { t } = useTranslation();
  return (
    <div className="flex items-center gap-3 border-b border-base-300 px-4 py-2">
      <div className="flex min-w-0 flex-1 justify-start">
        <ModelLabel />
      </div>
      <LanguageBar />
      <div className="flex flex-1 items-center justify-end gap-2">
        <HistoryButton />
        <div className="relative">
          <button
            type="button"
            aria-label={t("text.toolbar.config")}
            aria-expanded={configOpen}
            className={`btn btn-sm ${configOpen ? "btn-active" : "btn-ghost"}`}
            onClick={toggleConfig}
          >
            <SlidersHorizontal aria-hidden="true" className="size-4" />
            <span className="hidden sm:inline">{t("text.toolbar.config")}</span>
          </button>
          {configOpen && <ConfigPanel />}
        </div>
        <TranslateButton />
      </div>
    </div>
  );
}
