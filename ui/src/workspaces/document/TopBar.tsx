// The document workspace's top bar: import and clear on the left, the
// languages in the middle, comparison, configuration, export and translate
// on the right.

import { Archive, ArrowRight, Columns2, Download, FileUp, Play, SlidersHorizontal, Square, Trash2 } from "lucide-react";
import { languageOptions } from "../../state/languages/languageOptions";
import { LanguageSelect } from "../text/LanguageBar";
import { useModelStore } from "../../state";
import { useServiceProblem } from "../ServiceNotice";
import { ConfigMenu } from "./ConfigMenu";
import { FurnitureButton } from "./PageFurniture";
import { useJournalView } from "./journal/journalStore";
import { useResumePoint } from "./resume";
import { useDocumentWorkspace } from "./context";
import { documentSelectors } from "./selectors";

function FileButtons() {
  const fileName = useDocumentWorkspace(documentSelectors.fileName);
  const importDocument = useDocumentWorkspace((s) => s.importDocument);
  const askClear = useDocumentWorkspace((s) => s.askClear);
  return (
    <div className="flex min-w-0 flex-1 items-center gap-1">
      <button
        type="button"
        className="btn btn-sm btn-ghost min-w-0 max-w-56"
        title={fileName || undefined}
        onClick={() => void importDocument()}
      >
        <FileUp aria-hidden="true" className="size-4 shrink-0" />
        <span className="truncate">{fileName === "" ? "导入文档" : fileName}</span>
      </button>
      {fileName !== "" && (
        <button
          type="button"
          className="btn btn-sm btn-ghost btn-square"
          title="清空"
          aria-label="清空"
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
  return (
    <div className="flex items-center gap-1">
      <LanguageSelect
        label="源语言"
        options={languageOptions("source")}
        value={sourceLang}
        onChange={setSourceLang}
        className={sourceLang !== "auto" ? "font-bold text-primary" : ""}
      />
      <ArrowRight aria-hidden="true" className="size-4 text-base-content/50" />
      <LanguageSelect
        label="目标语言"
        options={languageOptions("target")}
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
  const resumeAt = useResumePoint(
    useDocumentWorkspace(documentSelectors.blocks),
    useDocumentWorkspace((s) => s.lastRunConfig),
    useDocumentWorkspace(documentSelectors.targetLang),
    useDocumentWorkspace(documentSelectors.background),
  );
  const Icon = running ? Square : Play;
  const blocked = !running && noModel;
  const label = running ? "停止" : resumeAt !== null ? "继续" : "翻译";
  const hint = resumeAt !== null ? `从第 ${resumeAt + 1} 段继续` : undefined;
  return (
    <button
      type="button"
      title={blocked && problem ? `无法翻译：${problem.what}` : hint}
      className={`btn btn-sm ${running ? "btn-error" : "btn-primary"}`}
      disabled={!canTranslate || blocked}
      onClick={() => void translate()}
    >
      <Icon aria-hidden="true" className="size-4" />
      {label}
    </button>
  );
}

function Actions() {
  const hasBlocks = useDocumentWorkspace(documentSelectors.hasBlocks);
  const canExport = useDocumentWorkspace(documentSelectors.canExport);
  const configOpen = useDocumentWorkspace(documentSelectors.configOpen);
  const setComparisonOpen = useDocumentWorkspace((s) => s.setComparisonOpen);
  const toggleConfig = useDocumentWorkspace((s) => s.toggleConfig);
  const exportDocument = useDocumentWorkspace((s) => s.exportDocument);
  const openJournalList = useJournalView((s) => s.setListOpen);
  return (
    <div className="flex flex-1 items-center justify-end gap-1">
      <FurnitureButton />
      <button
        type="button"
        className="btn btn-sm btn-ghost btn-square"
        title="翻译记录"
        aria-label="翻译记录"
        onClick={() => openJournalList(true)}
      >
        <Archive aria-hidden="true" className="size-4" />
      </button>
      <button
        type="button"
        className="btn btn-sm btn-ghost btn-square"
        title="对照阅读"
        aria-label="对照阅读"
        disabled={!hasBlocks}
        onClick={() => setComparisonOpen(true)}
      >
        <Columns2 aria-hidden="true" className="size-4" />
      </button>
      <div className="relative">
        <button
          type="button"
          className={`btn btn-sm btn-square ${configOpen ? "btn-active" : "btn-ghost"}`}
          title="配置"
          aria-label="配置"
          aria-expanded={configOpen}
          onClick={toggleConfig}
        >
          <SlidersHorizontal aria-hidden="true" className="size-4" />
        </button>
        {configOpen && <ConfigMenu />}
      </div>
      <button
        type="button"
        className="btn btn-sm btn-ghost btn-square"
        title="导出"
        aria-label="导出"
        disabled={!canExport}
        onClick={() => void exportDocument()}
      >
        <Download aria-hidden="true" className="size-4" />
      </button>
      <TranslateButton />
    </div>
  );
}

export function TopBar() {
  return (
    <div className="flex items-center gap-3 border-b border-base-300 px-4 py-2">
      <FileButtons />
      <Languages />
      <Actions />
    </div>
  );
}
