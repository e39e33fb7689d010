// Writes journals one at a time, so the host never holds two writes of one
// page at once, and the latest state wins: a write asked for while another is
// in flight replaces any earlier one still waiting for the same job, and what
// is written is read when its turn comes, not when it was asked for.

import type { JobWrite } from "../../../host/journal";

export interface JournalWriter {
  /** Asks for a write of job `id`; `make` is called when its turn comes (null: nothing to write). */
  schedule(id: string, make: () => JobWrite | null): void;
  /** Resolves once nothing waits or is in flight. */
  idle(): Promise<void>;
}

export function createJournalWriter(
  write: (job: JobWrite) => Promise<unknown>,
  /** A write failed; the next one for the job is tried as usual. */
  failed: (job: JobWrite, failure: unknown) => void,
): JournalWriter {
  const waiting = new Map<string, () => JobWrite | null>();
  let busy = false;
  const idleWaiters: Array<() => void> = [];

  const drain = async () => {
    busy = true;
    for (let next = waiting.entries().next(); !next.done; next = waiting.entries().next()) {
      const [id, make] = next.value;
      waiting.delete(id);
      const job = make();
      if (job === null) continue;
      try {
        await write(job);
      } catch (failure) {
        failed(job, failure);
      }
    }
    busy = false;
    for (const resolve of idleWaiters.splice(0)) resolve();
  };

  return {
    schedule(id, make) {
      // Re-inserted at the end: jobs are written in the order they last changed.
      waiting.delete(id);
      waiting.set(id, make);
      if (!busy) void drain();
    },
    idle: () => (busy ? new Promise((resolve) => idleWaiters.push(resolve)) : Promise.resolve()),
  };
}
