// The document workspace's questions: how to export a document with blocks
// missing, whether to clear the document, and whether to stop the text
// workspace's translation so that a run can start.

import { FileWarning } from "lucide-react";
import { useId } from "react";
import { ConfirmDialog } from "../../shell/ConfirmDialog";
import { useDialogFocus } from "../../shell/useDialogFocus";
import { useEscapeKey } from "../../shell/useEscapeKey";
import { useDocumentWorkspace } from "./context";
import { documentSelectors } from "./selectors";

export const EXPORT_TITLE = "部分段落没有译文";
export const EXPORT_TRANSLATED = "只导出已译部分";
export const EXPORT_MARKED = "标记缺失段落";
export const EXPORT_BACK = "返回";

export function exportQuestion(missing: number, total: number): string {
  return `共 ${total} 段中有 ${missing} 段没有译文（未翻译、未完成、失败或已跳过）。可以只导出已译的段落，或在缺失段落的位置写入注明段号的占位标记。`;
}

/** Three ways out: only what is translated, placeholders for the rest, or back (Escape and a click outside too). */
function ExportChoiceDialog() {
  const choice = useDocumentWorkspace(documentSelectors.exportChoice);
  const exportPartial = useDocumentWorkspace((s) => s.exportPartial);
  const dismiss = useDocumentWorkspace((s) => s.dismissExport);
  const titleId = useId();
  useEscapeKey(choice !== null, dismiss);
  const focus = useDialogFocus<HTMLDivElement>(choice !== null);
  if (choice === null) return null;
  return (
    <div
      className="modal modal-open modal-bottom sm:modal-middle"
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      onClick={(event) => event.target === event.currentTarget && dismiss()}
    >
      <div className="modal-box" ref={focus.ref} tabIndex={-1} onKeyDown={focus.onKeyDown}>
        <h3 id={titleId} className="flex items-center gap-2 text-lg font-bold">
          <FileWarning aria-hidden="true" className="size-5 shrink-0 text-warning" />
          {EXPORT_TITLE}
        </h3>
        <p className="py-4">{exportQuestion(choice.missing, choice.total)}</p>
        <div className="modal-action flex-wrap">
          <button type="button" className="btn" onClick={dismiss}>
            {EXPORT_BACK}
          </button>
          <button type="button" className="btn btn-outline" onClick={() => void exportPartial("translated")}>
            {EXPORT_TRANSLATED}
          </button>
          <button type="button" className="btn btn-primary" onClick={() => void exportPartial("marked")}>
            {EXPORT_MARKED}
          </button>
        </div>
      </div>
    </div>
  );
}

export function clearQuestion(fileName: string, translated: number, total: number): string {
  return `将清空“${fileName}”及其 ${translated} 段译文（共 ${total} 段）。清空后，在载入下一个文档之前仍可恢复。`;
}

function ClearDialog() {
  const confirming = useDocumentWorkspace(documentSelectors.confirmingClear);
  const fileName = useDocumentWorkspace(documentSelectors.fileName);
  const translated = useDocumentWorkspace(documentSelectors.translatedCount);
  const total = useDocumentWorkspace((s) => s.blocks.length);
  const clear = useDocumentWorkspace((s) => s.clear);
  const dismiss = useDocumentWorkspace((s) => s.dismissClear);
  return (
    <ConfirmDialog
      isOpen={confirming}
      title="清空文档"
      message={clearQuestion(fileName, translated, total)}
      confirmText="清空"
      isDanger
      onConfirm={clear}
      onCancel={dismiss}
      onClose={dismiss}
    />
  );
}

export const PAUSE_TEXT_MESSAGE =
  "文本翻译正在进行，而翻译服务一次只能进行一个翻译。要停止文本翻译，开始翻译文档吗？已收到的译文会保留。";

function PauseTextDialog() {
  const asking = useDocumentWorkspace(documentSelectors.askingToPause);
  const pauseOtherAndTranslate = useDocumentWorkspace((s) => s.pauseOtherAndTranslate);
  const dismiss = useDocumentWorkspace((s) => s.dismissPause);
  return (
    <ConfirmDialog
      isOpen={asking}
      title="文本正在翻译"
      message={PAUSE_TEXT_MESSAGE}
      confirmText="停止文本翻译并开始"
      onConfirm={() => void pauseOtherAndTranslate()}
      onCancel={dismiss}
      onClose={dismiss}
    />
  );
}

export function DocumentDialogs() {
  return (
    <>
      <ExportChoiceDialog />
      <ClearDialog />
      <PauseTextDialog />
    </>
  );
}
