// How the list of journals shows a job: its size and time in the user's
// terms, its state, and which journals "清除已完成" removes. Pure.

import type { JobEntry } from "../../../host/journal";
import { t } from "../../../i18n";

const UNITS = ["B", "KB", "MB", "GB"];

/** 512 B, 1.5 KB, 12 MB: one decimal under ten, none above. */
export function formatSize(bytes: number): string {
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const shown = unit === 0 || value >= 10 ? Math.round(value).toString() : value.toFixed(1).replace(/\.0$/, "");
  return `${shown} ${UNITS[unit]}`;
}

/** "2026-12-15 11:02", in local time. */
export function formatTime(ms: number): string {
  const at = new Date(ms);
  const two = (n: number) => n.toString().padStart(2, "0");
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

export function jobState(entry: JobEntry): string {
  if (entry.damaged !== undefined) return t("document.journal.damaged");
  return t(entry.finished ? "document.journal.finished" : "document.journal.unfinished");
}

/** The finished jobs' ids, except the job shown now (its journal goes on being written). */
export function finishedJobIds(entries: readonly JobEntry[], shownId: string | null): string[] {
  return entries
    .filter((entry) => entry.finished && entry.damaged === undefined && entry.id !== shownId)
    .map((entry) => entry.id);
}
