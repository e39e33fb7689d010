// The list of document journals, opened from the document workspace's top
// bar: each job's name, size, time and state; open one (it replaces the shown
// document, stopped), discard one, or clear every finished one. The job shown
// now is marked and kept: its journal goes on being written. Deleting asks
// first: a journal's translations are not kept anywhere else.

import { useCallback, useEffect, useId, useState } from "react";
import type { JobEntry } from "../../../host/journal";
import { t, useTranslation } from "../../../i18n";
import { ConfirmDialog } from "../../../shell/ConfirmDialog";
import { useDialogFocus } from "../../../shell/useDialogFocus";
import { useEscapeKey } from "../../../shell/useEscapeKey";
import { failureText } from "../../completionRun";
import { useDocumentWorkspace } from "../context";
import { useJournalView } from "./journalStore";
import { finishedJobIds, formatSize, formatTime, jobState } from "./journalList";
import { discardJobJournal, listJobJournals, readJobJournal } from "./keepJournal";
import { jobIdOf } from "./journalText";

function useJournalList(open: boolean) {
  const [entries, setEntries] = useState<readonly JobEntry[] | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const refresh = useCallback(async () => {
    try {
      setEntries(await listJobJournals());
    } catch (failure) {
      setProblem(t("document.journal.listFailed", { reason: failureText(failure) }));
    }
  }, []);
  useEffect(() => {
    if (!open) return;
    setProblem(null);
    void refresh();
  }, [open, refresh]);
  return { entries, problem, setProblem, refresh };
}

export function JournalDialog() {
  const open = useJournalView((s) => s.listOpen);
  const setListOpen = useJournalView((s) => s.setListOpen);
  const shownId = useDocumentWorkspace((s) => jobIdOf(s.blocks));
  const openJob = useDocumentWorkspace((s) => s.openJob);
  const { entries, problem, setProblem, refresh } = useJournalList(open);
  const titleId = useId();
  const { t } = useTranslation();
  const [confirming, setConfirming] = useState<{ message: string; run(): Promise<void> } | null>(null);
  const close = () => setListOpen(false);
  useEscapeKey(open && confirming === null, close);
  const focus = useDialogFocus<HTMLDivElement>(open);
  if (!open) return null;

  const act = async (action: () => Promise<void>) => {
    setProblem(null);
    try {
      await action();
    } catch (failure) {
      setProblem(failureText(failure));
    }
    await refresh();
  };
  const openEntry = async (entry: JobEntry) => {
    const reading = await readJobJournal(entry.id);
    if (!reading.ok) {
      setProblem(t("document.journal.openFailed", { name: entry.name, reason: reading.problem }));
      return;
    }
    openJob(reading.job);
    close();
  };
  const finished = entries === null ? [] : finishedJobIds(entries, shownId);

  return (
    <div className="modal modal-open" role="dialog" aria-modal="true" aria-labelledby={titleId}>
      <div className="modal-box max-w-3xl" ref={focus.ref} tabIndex={-1} onKeyDown={focus.onKeyDown}>
        <h3 id={titleId} className="text-lg font-bold">
          {t("document.journal.title")}
        </h3>
        <p className="py-2 text-sm text-base-content/75">{t("document.journal.hint")}</p>
        {problem !== null && (
          <div role="alert" className="alert alert-error alert-soft my-2 text-sm">
            {problem}
          </div>
        )}
        {entries !== null && entries.length === 0 && (
          <p className="py-4 text-base-content/75">{t("document.journal.none")}</p>
        )}
        {entries !== null && entries.length > 0 && (
          <table className="table table-sm">
            <thead>
              <tr>
                <th>{t("document.journal.file")}</th>
                <th>{t("document.journal.size")}</th>
                <th>{t("document.journal.modified")}</th>
                <th>{t("document.journal.state")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {entries.map((entry) => {
                const shown = entry.id === shownId;
                return (
                  <tr key={entry.id} data-job={entry.id}>
                    <td className="max-w-64 truncate" title={entry.name}>
                      {entry.name}
                      {shown && (
                        <span className="badge badge-primary badge-sm ml-2">{t("document.journal.current")}</span>
                      )}
                    </td>
                    <td>{formatSize(entry.size)}</td>
                    <td>{formatTime(entry.modified)}</td>
                    <td title={entry.damaged}>{jobState(entry)}</td>
                    <td className="flex justify-end gap-1">
                      <button
                        type="button"
                        className="btn btn-xs"
                        disabled={shown || entry.damaged !== undefined}
                        onClick={() => void openEntry(entry)}
                      >
                        {t("common.open")}
                      </button>
                      <button
                        type="button"
                        className="btn btn-xs btn-ghost text-error"
                        disabled={shown}
                        title={shown ? t("document.journal.keptShown") : undefined}
                        onClick={() =>
                          setConfirming({
                            message: t("document.journal.deleteQuestion", { name: entry.name }),
                            run: () => discardJobJournal(entry.id),
                          })
                        }
                      >
                        {t("common.delete")}
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        <div className="modal-action">
          <button
            type="button"
            className="btn btn-ghost"
            disabled={finished.length === 0}
            onClick={() =>
              setConfirming({
                message: t("document.journal.deleteAllQuestion", { count: finished.length }),
                run: async () => {
                  for (const id of finished) await discardJobJournal(id);
                },
              })
            }
          >
            {t("document.journal.clearFinished")}
          </button>
          <button type="button" className="btn" onClick={close}>
            {t("common.close")}
          </button>
        </div>
      </div>
      <ConfirmDialog
        isOpen={confirming !== null}
        title={t("document.journal.deleteTitle")}
        message={confirming?.message ?? ""}
        confirmText={t("common.delete")}
        isDanger
        onConfirm={() => {
          const action = confirming;
          setConfirming(null);
          if (action) void act(() => action.run());
        }}
        onCancel={() => setConfirming(null)}
        onClose={() => setConfirming(null)}
      />
    </div>
  );
}
