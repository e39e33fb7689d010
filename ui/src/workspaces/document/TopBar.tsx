// The document workspace's top bar: import and clear on the left, the
// languages in the middle, comparison, configuration, export and translate
// on the right; below them, where the document's blocks stand and, during a
// run, its pace and the time it still needs.

import { Archive, ArrowRight, Columns2, Download, FileUp, Play, SlidersHorizontal, Square, Trash2 } from "lucide-react";
import { useTranslation } from "../../i18n";
import { useEscapeKey } from "../../shell/useEscapeKey";
import { LanguageSelect, useLanguageOptions } from "../text/LanguageBar";
import { useModelStore } from "../../state";
import { useServiceProblem } from "../ServiceNotice";
import { ConfigMenu } from "./ConfigMenu";
import { EXPORT_FORMATS } from "./export/exportFormats";
import { FurnitureButton } from "./PageFurniture";
import { useJournalView } from "./journal/journalStore";
import { useResumePoint } from "./resume";
import { useShallow } from "zustand/react/shallow";
import { useDocumentWorkspace } from "./context";
import { formatTimeLeft } from "./runPace";
import { documentSelectors } from "./selectors";

function FileButtons() {
  const fileName = useDocumentWorkspace(documentSelectors.fileName);
  const importDocument = useDocumentWorkspace((s) => s.importDocument);
  const askClear = useDocumentWorkspace((s) => s.askClear);
  const { t } = useTranslation();
  return (
    <div className="flex min-w-0 flex-1 items-center gap-1">
      <button
        type="button"
        className="btn btn-sm btn-ghost min-w-0 max-w-56"
        title={fileName || undefined}
        onClick={() => void importDocument()}
      >
        <FileUp aria-hidden="true" className="size-4 shrink-0" />
        <span className="truncate">{fileName === "" ? t("document.topBar.import") : fileName}</span>
      </button>
      {fileName !== "" && (
        <button
          type="button"
          className="btn btn-sm btn-ghost btn-square"
          title={t("document.topBar.clear")}
          aria-label={t("document.topBar.clear")}
          onClick={askClear}
        >
          <Trash2 aria-hidden="true" className="size-4" />
        </button>
      )}
    </div>
  );
}

function Languages() {
  const sourceLang = useDocumentWorkspace(documentSelectors.sourceLang);
  const targetLang = useDocumentWorkspace(documentSelectors.targetLang);
  const setSourceLang = useDocumentWorkspace((s) => s.setSourceLang);
  const setTargetLang = useDocumentWorkspace((s) => s.setTargetLang);
  const { t } = useTranslation();
  const sourceOptions = useLanguageOptions("source");
  const targetOptions = useLanguageOptions("target");
  return (
    <div className="flex items-center gap-1">
      <LanguageSelect
        label={t("document.topBar.sourceLanguage")}
        options={sourceOptions}
        value={sourceLang}
        onChange={setSourceLang}
        className={sourceLang !== "auto" ? "font-bold text-primary" : ""}
      />
      <ArrowRight aria-hidden="true" className="size-4 text-base-content/75" />
      <LanguageSelect
        label={t("document.topBar.targetLanguage")}
        options={targetOptions}
        value={targetLang}
        onChange={setTargetLang}
      />
    </div>
  );
}

function TranslateButton() {
  const running = useDocumentWorkspace(documentSelectors.running);
  const canTranslate = useDocumentWorkspace(documentSelectors.canTranslate);
  const translate = useDocumentWorkspace((s) => s.translate);
  const noModel = useModelStore((s) => s.currentModelId === null);
  const problem = useServiceProblem();
  const { t } = useTranslation();
  const resumeAt = useResumePoint(
    useDocumentWorkspace(documentSelectors.blocks),
    useDocumentWorkspace((s) => s.lastRunConfig),
    useDocumentWorkspace(documentSelectors.targetLang),
    useDocumentWorkspace(documentSelectors.background),
  );
  const Icon = running ? Square : Play;
  const blocked = !running && noModel;
  const label = t(
    running ? "document.topBar.stop" : resumeAt !== null ? "document.topBar.continue" : "document.topBar.translate",
  );
  const hint = resumeAt !== null ? t("document.topBar.continueFrom", { n: resumeAt + 1 }) : undefined;
  return (
    <button
      type="button"
      title={blocked && problem ? t("document.topBar.blocked", { reason: problem.what }) : hint}
      aria-keyshortcuts={running ? "Escape" : undefined}
      className={`btn btn-sm ${running ? "btn-error" : "btn-primary"}`}
      disabled={!canTranslate || blocked}
      onClick={() => void translate()}
    >
      <Icon aria-hidden="true" className="size-4" />
      {label}
    </button>
  );
}

/** The export button opens a menu of the formats, the translation as Markdown first; each asks for its own file. */
function ExportMenu() {
  const canExport = useDocumentWorkspace(documentSelectors.canExport);
  const open = useDocumentWorkspace(documentSelectors.exportMenuOpen) && canExport;
  const toggle = useDocumentWorkspace((s) => s.toggleExportMenu);
  const close = useDocumentWorkspace((s) => s.closeExportMenu);
  const exportDocument = useDocumentWorkspace((s) => s.exportDocument);
  const { t } = useTranslation();
  useEscapeKey(open, close);
  return (
    <div className="relative">
      <button
        type="button"
        className={`btn btn-sm btn-square ${open ? "btn-active" : "btn-ghost"}`}
        title={t("document.topBar.export")}
        aria-label={t("document.topBar.export")}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={!canExport}
        onClick={toggle}
      >
        <Download aria-hidden="true" className="size-4" />
      </button>
      {open && (
        // A click anywhere outside the menu closes it.
        <div data-menu-backdrop="" aria-hidden="true" className="fixed inset-0 z-10" onClick={close} />
      )}
      {open && (
        <ul
          role="menu"
          aria-label={t("document.topBar.exportFormats")}
          className="menu absolute right-0 top-full z-20 mt-2 w-56 rounded-box border border-base-300 bg-base-100 p-1 shadow-xl"
        >
          {EXPORT_FORMATS.map(({ format, label }) => (
            <li key={format} role="none">
              <button type="button" role="menuitem" onClick={() => void exportDocument(format)}>
                {label}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function Actions() {
  const hasBlocks = useDocumentWorkspace(documentSelectors.hasBlocks);
  const configOpen = useDocumentWorkspace(documentSelectors.configOpen);
  const setComparisonOpen = useDocumentWorkspace((s) => s.setComparisonOpen);
  const toggleConfig = useDocumentWorkspace((s) => s.toggleConfig);
  const openJournalList = useJournalView((s) => s.setListOpen);
  const { t } = useTranslation();
  return (
    <div className="flex flex-1 items-center justify-end gap-1">
      <FurnitureButton />
      <button
        type="button"
        className="btn btn-sm btn-ghost btn-square"
        title={t("document.topBar.journal")}
        aria-label={t("document.topBar.journal")}
        onClick={() => openJournalList(true)}
      >
        <Archive aria-hidden="true" className="size-4" />
      </button>
      <button
        type="button"
        className="btn btn-sm btn-ghost btn-square"
        title={t("document.topBar.comparison")}
        aria-label={t("document.topBar.comparison")}
        disabled={!hasBlocks}
        onClick={() => setComparisonOpen(true)}
      >
        <Columns2 aria-hidden="true" className="size-4" />
      </button>
      <div className="relative">
        <button
          type="button"
          className={`btn btn-sm btn-square ${configOpen ? "btn-active" : "btn-ghost"}`}
          title={t("document.topBar.config")}
          aria-label={t("document.topBar.config")}
          aria-expanded={configOpen}
          onClick={toggleConfig}
        >
          <SlidersHorizontal aria-hidden="true" className="size-4" />
        </button>
        {configOpen && <ConfigMenu />}
      </div>
      <ExportMenu />
      <TranslateButton />
    </div>
  );
}

function Count({ name, label, value, tone = "" }: { name: string; label: string; value: number; tone?: string }) {
  return (
    <span data-count={name} className={value > 0 ? tone : ""}>
      {`${label} `}
      <span className="tabular-nums">{value}</span>
    </span>
  );
}

/** The pace of the run going on, each figure once enough is known to be worth trusting. */
function Pace() {
  const figures = useDocumentWorkspace(documentSelectors.runFigures);
  const { t } = useTranslation();
  if (figures === null) return null;
  return (
    <>
      {figures.wordsPerMinute !== null && (
        <span data-pace="" title={t("document.pace.speedHint")}>
          {t("document.pace.speed", { count: figures.wordsPerMinute })}
        </span>
      )}
      {figures.msLeft !== null && (
        <span data-time-left="">{t("document.pace.timeLeft", { time: formatTimeLeft(figures.msLeft) })}</span>
      )}
    </>
  );
}

function RunStatus() {
  const counts = useDocumentWorkspace(useShallow(documentSelectors.counts));
  const { t } = useTranslation();
  if (counts.done + counts.failed + counts.skipped + counts.left === 0) return null;
  return (
    <div data-run-status="" className="flex flex-wrap items-center gap-x-4 gap-y-1 text-xs text-base-content/75">
      <Count name="done" label={t("document.topBar.countDone")} value={counts.done} />
      <Count name="failed" label={t("document.topBar.countFailed")} value={counts.failed} tone="text-error" />
      <Count
        name="missing-terms"
        label={t("document.topBar.countMissingTerms")}
        value={counts.missingTerms}
        tone="text-warning"
      />
      {counts.skipped > 0 && <Count name="skipped" label={t("document.topBar.countSkipped")} value={counts.skipped} />}
      <Count name="left" label={t("document.topBar.countLeft")} value={counts.left} />
      <Pace />
    </div>
  );
}

export function TopBar() {
  return (
    <div className="flex flex-col gap-1 border-b border-base-300 px-4 py-2">
      <div className="flex items-center gap-3">
        <FileButtons />
        <Languages />
        <Actions />
      </div>
      <RunStatus />
    </div>
  );
}
