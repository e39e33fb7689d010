// The history dialog's logic: when opening a record needs the user's word,
// and the dialog's own passing state (the question asked, the record just
// copied). One store per shown dialog; `dispose` ends its timer.

import { createStore } from "zustand";
import type { HistoryRecord } from "../../state/settings/initialState";
import { isBlank } from "../whiteSpace";

export const COPIED_FOR_MS = 2000;

/**
 * Opening `record` replaces the input. That loses the user's text only when
 * the input holds something that is neither the record's source nor kept in
 * the history: then the user is asked first.
 */
export function opensOverUnsavedInput(
  input: string,
  history: readonly HistoryRecord[],
  record: Pick<HistoryRecord, "src">,
): boolean {
  if (isBlank(input) || input === record.src) return false;
  return !history.some((kept) => kept.src === input);
}

/** When a record was made, as the list shows it: local date and time to the minute. */
export function recordTime(time: number): string {
  const at = new Date(time);
  if (Number.isNaN(at.getTime())) return "";
  const two = (n: number) => String(n).padStart(2, "0");
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

export type HistoryQuestion = { kind: "open"; record: HistoryRecord } | { kind: "clear"; count: number } | null;

export interface HistoryDialogState {
  /** The record whose translation was just copied. */
  copiedId: string | null;
  question: HistoryQuestion;
  /** Puts the record's translation on the clipboard. */
  copy(record: HistoryRecord): Promise<void>;
  ask(question: HistoryQuestion): void;
  dispose(): void;
}

export function createHistoryDialogStore(
  writeClipboard: (text: string) => Promise<void> = (text) => navigator.clipboard.writeText(text),
) {
  let copiedTimer: ReturnType<typeof setTimeout> | undefined;
  let disposed = false;
  return createStore<HistoryDialogState>()((set) => ({
    copiedId: null,
    question: null,
    async copy(record) {
      try {
        await writeClipboard(record.tgt);
      } catch (failure) {
        console.error("[history] copying the translation failed:", failure);
        return;
      }
      if (disposed) return;
      clearTimeout(copiedTimer);
      set({ copiedId: record.id });
      copiedTimer = setTimeout(() => set({ copiedId: null }), COPIED_FOR_MS);
    },
    ask: (question) => set({ question }),
    dispose() {
      disposed = true;
      clearTimeout(copiedTimer);
    },
  }));
}

export type HistoryDialogStore = ReturnType<typeof createHistoryDialogStore>;
