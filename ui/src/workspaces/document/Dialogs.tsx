// The document workspace's questions: how to export a document with blocks
// missing, whether to clear the document, and whether to stop the text
// workspace's translation so that a run can start.

import { FileWarning } from "lucide-react";
import { useId } from "react";
import { t, useTranslation } from "../../i18n";
import { ConfirmDialog } from "../../shell/ConfirmDialog";
import { useDialogFocus } from "../../shell/useDialogFocus";
import { useEscapeKey } from "../../shell/useEscapeKey";
import { useDocumentWorkspace } from "./context";
import { documentSelectors } from "./selectors";

export function exportQuestion(missing: number, total: number): string {
  return t("document.dialogs.exportQuestion", { count: missing, total });
}

/** Three ways out: only what is translated, placeholders for the rest, or back (Escape and a click outside too). */
function ExportChoiceDialog() {
  const choice = useDocumentWorkspace(documentSelectors.exportChoice);
  const exportPartial = useDocumentWorkspace((s) => s.exportPartial);
  const dismiss = useDocumentWorkspace((s) => s.dismissExport);
  const titleId = useId();
  const { t } = useTranslation();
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
          {t("document.dialogs.exportTitle")}
        </h3>
        <p className="py-4">{exportQuestion(choice.missing, choice.total)}</p>
        <div className="modal-action flex-wrap">
          <button type="button" className="btn" onClick={dismiss}>
            {t("document.dialogs.exportBack")}
          </button>
          <button type="button" className="btn btn-outline" onClick={() => void exportPartial("translated")}>
            {t("document.dialogs.exportTranslated")}
          </button>
          <button type="button" className="btn btn-primary" onClick={() => void exportPartial("marked")}>
            {t("document.dialogs.exportMarked")}
          </button>
        </div>
      </div>
    </div>
  );
}

export function clearQuestion(fileName: string, translated: number, total: number): string {
  return t("document.dialogs.clearQuestion", { fileName, count: translated, total });
}

function ClearDialog() {
  const confirming = useDocumentWorkspace(documentSelectors.confirmingClear);
  const fileName = useDocumentWorkspace(documentSelectors.fileName);
  const translated = useDocumentWorkspace(documentSelectors.translatedCount);
  const total = useDocumentWorkspace((s) => s.blocks.length);
  const clear = useDocumentWorkspace((s) => s.clear);
  const dismiss = useDocumentWorkspace((s) => s.dismissClear);
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      isOpen={confirming}
      title={t("document.dialogs.clearTitle")}
      message={clearQuestion(fileName, translated, total)}
      confirmText={t("document.dialogs.clear")}
      isDanger
      onConfirm={clear}
      onCancel={dismiss}
      onClose={dismiss}
    />
  );
}

function PauseTextDialog() {
  const asking = useDocumentWorkspace(documentSelectors.askingToPause);
  const pauseOtherAndTranslate = useDocumentWorkspace((s) => s.pauseOtherAndTranslate);
  const dismiss = useDocumentWorkspace((s) => s.dismissPause);
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      isOpen={asking}
      title={t("document.dialogs.pauseTitle")}
      message={t("document.dialogs.pauseQuestion")}
      confirmText={t("document.dialogs.pauseConfirm")}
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
