// Keeps the journal of the job shown in a document workspace store: written
// when a document is loaded or opened, after each block that finishes (or
// fails, or is passed over), when the run ends and when the languages, the
// background or the run configuration change; marked closed when another
// document takes its place or the workspace is cleared. At start the job that
// was open when the program ended comes back, stopped, so "继续" resumes at
// its first unfinished block. Writes go through one writer for the page: one
// in flight, the latest state wins, the page never waits for them.

import { journal } from "../../../host/journal";
import { t } from "../../../i18n";
import { failureText } from "../../completionRun";
import type { Block } from "../blocks";
import type { DocumentWorkspaceState, DocumentWorkspaceStore } from "../store";
import { useJournalView } from "./journalStore";
import { createJournalWriter } from "./journalWriter";
import {
  jobIdOf,
  journalWrite,
  readJournal,
  type JournaledState,
  type JournalReading,
  type JournalWrite,
  type WrittenJob,
} from "./journalText";

/**
 * Jobs whose source text is on disk already (their later writes carry the progress alone), with what this page
 * last wrote of them (to which the next write appends), or null when that is not known: read, not written yet,
 * or a write failed.
 */
const journaled = new Map<string, WrittenJob | null>();

/** The notice of the last failed write, taken down by the next write that succeeds. */
let writeFailure: string | null = null;

const writer = createJournalWriter<JournalWrite>(
  async (job) => {
    try {
      await (job.whole ? journal.write(job.whole) : journal.append(job.append));
    } catch (failure) {
      // What the journal holds is not known now: the next write is whole.
      if (journaled.has(job.id)) journaled.set(job.id, null);
      throw failure;
    }
    journaled.set(job.id, job.written);
    const view = useJournalView.getState();
    if (writeFailure !== null && view.notice === writeFailure) view.setNotice(null);
    writeFailure = null;
  },
  (job, failure) => {
    console.error(`[journal] writing the journal of ${job.id} failed:`, failure);
    writeFailure = t("document.journal.writeFailed", { reason: failureText(failure) });
    useJournalView.getState().setNotice(writeFailure);
  },
);

const writeOf = (state: JournaledState, open: boolean) => () => {
  const id = jobIdOf(state.blocks);
  return id === null ? null : journalWrite(state, open, !journaled.has(id), journaled.get(id) ?? undefined);
};

/** A block finished, failed or was passed over; starting one is not worth a write. */
function blockSettledChanged(before: readonly Block[], after: readonly Block[]): boolean {
  if (before === after) return false;
  return after.some((block, i) => block.status !== before[i]?.status && block.status !== "translating");
}

function worthWriting(before: DocumentWorkspaceState, after: DocumentWorkspaceState): boolean {
  return (
    before.lastRunConfig !== after.lastRunConfig ||
    before.sourceLang !== after.sourceLang ||
    before.targetLang !== after.targetLang ||
    before.background !== after.background ||
    before.fileName !== after.fileName ||
    (before.running && !after.running) ||
    blockSettledChanged(before.blocks, after.blocks)
  );
}

/** The job of journal `id`, or why it cannot be opened (the host's failure or the damage found). */
export async function readJobJournal(id: string): Promise<JournalReading> {
  await writer.idle();
  let record;
  try {
    record = await journal.read(id);
  } catch (failure) {
    return { ok: false, problem: failureText(failure) };
  }
  const reading = readJournal(record.source, record.progress, record.updates);
  if (reading.ok && !journaled.has(id)) journaled.set(id, null);
  return reading;
}

/** Discards journal `id`. */
export async function discardJobJournal(id: string): Promise<void> {
  await writer.idle();
  await journal.remove(id);
  journaled.delete(id);
}

/** Every journal, newest first, once the writes asked for so far are done. */
export async function listJobJournals() {
  await writer.idle();
  return journal.list();
}

/** Brings back the job that was open when the program ended, unless the workspace shows something already. */
async function restoreOpenJob(store: DocumentWorkspaceStore): Promise<void> {
  let entries;
  try {
    entries = await listJobJournals();
  } catch (failure) {
    useJournalView.getState().setNotice(t("document.journal.listFailed", { reason: failureText(failure) }));
    return;
  }
  const entry = entries.find((job) => job.open);
  if (entry === undefined) return;
  const reading = entry.damaged ? ({ ok: false, problem: entry.damaged } as const) : await readJobJournal(entry.id);
  if (!reading.ok) {
    useJournalView
      .getState()
      .setNotice(t("document.journal.openFailed", { name: entry.name, reason: reading.problem }));
    return;
  }
  const shown = store.getState();
  // The user loaded something while the journal was read: theirs wins.
  if (shown.fileName !== "" || shown.blockIds.length > 0) return;
  shown.openJob(reading.job);
}

const kept = new WeakSet<DocumentWorkspaceStore>();

/**
 * Journals `store`'s job from now on, for as long as the store lives, and
 * (`restore`) brings back the job that was open when the program ended when
 * the store shows nothing yet. A store is kept once, however often it is asked.
 */
export function keepJournal(store: DocumentWorkspaceStore, restore = true): void {
  if (kept.has(store)) return;
  kept.add(store);
  store.subscribe((state, before) => {
    const id = jobIdOf(state.blocks);
    const previous = jobIdOf(before.blocks);
    if (previous !== null && previous !== id) writer.schedule(previous, writeOf(before, false));
    if (id === null) return;
    if (id !== previous || worthWriting(before, state))
      writer.schedule(id, () => {
        const now = store.getState();
        // Written only while the job is still shown; its closing write replaces this one otherwise.
        return jobIdOf(now.blocks) === id ? writeOf(now, true)() : null;
      });
  });
  const { fileName, blockIds } = store.getState();
  if (restore && fileName === "" && blockIds.length === 0) void restoreOpenJob(store);
}

/** For tests: the page's journal state starts afresh. */
export async function resetJournalForTests(): Promise<void> {
  await writer.idle();
  journaled.clear();
}
