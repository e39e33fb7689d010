// The "历史" dialog of the text workspace: the kept translations, newest
// first, each to open into the panes, copy or delete; and clearing them all.

import { Check, Copy, FolderOpen, History, Trash2, X } from "lucide-react";
import { useEffect, useId, useState, type MouseEvent } from "react";
import { useStore } from "zustand";
import { useSettingsStore } from "../../state";
import type { HistoryRecord } from "../../state/settings/initialState";
import { settingsSelectors } from "../../state/settings/selectors";
import { ConfirmDialog } from "../../shell/ConfirmDialog";
import { useDialogFocus } from "../../shell/useDialogFocus";
import { useEscapeKey } from "../../shell/useEscapeKey";
import { useTextWorkspace } from "./context";
import { createHistoryDialogStore, opensOverUnsavedInput, recordTime, type HistoryDialogStore } from "./history";
import { textSelectors } from "./selectors";
import { useTranslation } from "../../i18n";

function RecordItem({ record, dialog }: { record: HistoryRecord; dialog: HistoryDialogStore }) {
  const copied = useStore(dialog, (s) => s.copiedId === record.id);
  const translating = useTextWorkspace(textSelectors.translating);
  const input = useTextWorkspace(textSelectors.input);
  const openRecord = useTextWorkspace((s) => s.openRecord);
  const history = useSettingsStore(settingsSelectors.history);
  const removeHistory = useSettingsStore((s) => s.removeHistory);
  const { t } = useTranslation();

  const open = () => {
    if (opensOverUnsavedInput(input, history, record)) dialog.getState().ask({ kind: "open", record });
    else openRecord(record);
  };
  return (
    <li data-history-record={record.id} className="flex flex-col gap-2 rounded-box border border-base-300 p-3">
      <div className="flex items-center gap-2">
        <span className="text-xs text-base-content/75">{recordTime(record.time)}</span>
        <div className="ml-auto flex gap-1">
          <button
            type="button"
            className="btn btn-xs btn-primary"
            disabled={translating}
            title={translating ? t("text.history.busy") : t("text.history.openHint")}
            onClick={open}
          >
            <FolderOpen aria-hidden="true" className="size-3" />
            {t("common.open")}
          </button>
          <button type="button" className="btn btn-xs" onClick={() => void dialog.getState().copy(record)}>
            {copied ? <Check aria-hidden="true" className="size-3" /> : <Copy aria-hidden="true" className="size-3" />}
            {copied ? t("common.copied") : t("common.copy")}
          </button>
          <button type="button" className="btn btn-xs btn-ghost text-error" onClick={() => removeHistory(record.id)}>
            <Trash2 aria-hidden="true" className="size-3" />
            {t("common.delete")}
          </button>
        </div>
      </div>
      <p data-part="src" className="line-clamp-2 whitespace-pre-wrap break-words text-sm">
        {record.src}
      </p>
      <p data-part="tgt" className="line-clamp-3 whitespace-pre-wrap break-words text-sm text-base-content/75">
        {record.tgt}
      </p>
    </li>
  );
}

function Questions({ dialog }: { dialog: HistoryDialogStore }) {
  const question = useStore(dialog, (s) => s.question);
  const openRecord = useTextWorkspace((s) => s.openRecord);
  const clearHistory = useSettingsStore((s) => s.clearHistory);
  const dismiss = () => dialog.getState().ask(null);
  const { t } = useTranslation();
  return (
    <>
      <ConfirmDialog
        isOpen={question?.kind === "open"}
        title={t("text.history.replaceTitle")}
        message={t("text.history.replaceMessage")}
        confirmText={t("text.history.replace")}
        onConfirm={() => {
          if (question?.kind === "open") openRecord(question.record);
          dismiss();
        }}
        onCancel={dismiss}
        onClose={dismiss}
      />
      <ConfirmDialog
        isOpen={question?.kind === "clear"}
        title={t("text.history.clearTitle")}
        message={t("text.history.clearMessage", { count: question?.kind === "clear" ? question.count : 0 })}
        confirmText={t("text.history.clear")}
        isDanger
        onConfirm={() => {
          clearHistory();
          dismiss();
        }}
        onCancel={dismiss}
        onClose={dismiss}
      />
    </>
  );
}

function HistoryDialogBody() {
  const titleId = useId();
  const [dialog] = useState(() => createHistoryDialogStore());
  useEffect(() => () => dialog.getState().dispose(), [dialog]);
  const asking = useStore(dialog, (s) => s.question !== null);
  const history = useSettingsStore(settingsSelectors.history);
  const keepHistory = useSettingsStore(settingsSelectors.keepHistory);
  const setHistoryOpen = useTextWorkspace((s) => s.setHistoryOpen);
  const close = () => setHistoryOpen(false);
  const { t } = useTranslation();
  // While a question is asked, Escape answers the question only.
  useEscapeKey(!asking, close);
  const focus = useDialogFocus<HTMLDivElement>(true);

  const onBackdrop = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) close();
  };
  // The questions are drawn after the dialog, not inside it, so they lie above it.
  return (
    <>
      <div className="modal modal-open" role="dialog" aria-modal="true" aria-labelledby={titleId} onClick={onBackdrop}>
        <div
          className="modal-box flex max-h-[85vh] max-w-2xl flex-col gap-3"
          ref={focus.ref}
          tabIndex={-1}
          onKeyDown={focus.onKeyDown}
        >
          <div className="flex items-center gap-2">
            <h3 id={titleId} className="flex items-center gap-2 text-lg font-bold">
              <History aria-hidden="true" className="size-5" />
              {t("text.history.title")}
            </h3>
            <button
              type="button"
              className="btn btn-sm btn-circle btn-ghost ml-auto"
              aria-label={t("text.history.close")}
              onClick={close}
            >
              <X aria-hidden="true" className="size-4" />
            </button>
          </div>
          <p className="text-xs text-base-content/75">{keepHistory ? t("text.history.kept") : t("text.history.off")}</p>
          {history.length === 0 ? (
            <p className="py-8 text-center text-base-content/75">{t("text.history.empty")}</p>
          ) : (
            <ul className="flex min-h-0 flex-col gap-2 overflow-y-auto">
              {history.map((record, index) => (
                <RecordItem key={`${record.id}-${index}`} record={record} dialog={dialog} />
              ))}
            </ul>
          )}
          <div className="modal-action mt-0">
            <button
              type="button"
              className="btn btn-sm btn-ghost text-error"
              disabled={history.length === 0}
              onClick={() => dialog.getState().ask({ kind: "clear", count: history.length })}
            >
              {t("text.history.clearAll")}
            </button>
          </div>
        </div>
      </div>
      <Questions dialog={dialog} />
    </>
  );
}

export function HistoryDialog() {
  const open = useTextWorkspace(textSelectors.historyOpen);
  return open ? <HistoryDialogBody /> : null;
}
