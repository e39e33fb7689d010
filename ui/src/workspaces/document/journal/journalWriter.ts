// Writes journals one at a time, so the host never holds two writes of one
// page at once, and the latest state wins: a write asked for while another is
// in flight replaces any earlier one still waiting for the same job, and what
// is written is read when its turn comes, not when it was asked for.
//
// A whole write costs the page in proportion to the job (the whole progress
// is serialised and handed over). So after a write that took a while the
// writer rests a few times as long before the next; the latest state is
// written then, so nothing is skipped, only gathered. Quick writes (a small
// job's, or the few entries appended after a block) never wait.
//
// A write never runs in the task that asked for it: loading a document of
// thousands of blocks once showed its cards and serialised the whole job in
// one task, which held the page for most of a second.

import { afterNextPaint, nextTask } from "../../frames";

/** The writer rests this many times as long as a write took before the next. */
export const REST_PER_WRITE = 4;
/** Writes quicker than this (ms) are followed by no rest. */
export const QUICK_WRITE_MS = 10;

export interface WriterClock {
  now(): number;
  wait(ms: number): Promise<void>;
  /** Resolves in a task of its own, after the one running now and the page's next paint. */
  nextTask(): Promise<void>;
}

const realClock: WriterClock = {
  now: () => performance.now(),
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  // Once the task that asked has ended (and rendered what it changed, where
  // React renders in a task of its own), after the next frame is drawn.
  nextTask: () => nextTask().then(afterNextPaint),
};

export interface JournalWriter<W> {
  /** Asks for a write of job `id`; `make` is called when its turn comes (null: nothing to write). */
  schedule(id: string, make: () => W | null): void;
  /** Resolves once nothing waits or is in flight. */
  idle(): Promise<void>;
}

export function createJournalWriter<W>(
  write: (job: W) => Promise<unknown>,
  /** A write failed; the next one for the job is tried as usual. */
  failed: (job: W, failure: unknown) => void,
  clock: WriterClock = realClock,
): JournalWriter<W> {
  const waiting = new Map<string, () => W | null>();
  let busy = false;
  let restUntil = 0;
  const idleWaiters: Array<() => void> = [];

  const drain = async () => {
    busy = true;
    // Never inside the change that asked: that task (a document shown, a
    // block settled) ends, and what it changed is painted, before the job is
    // serialised.
    await clock.nextTask();
    for (let next = waiting.entries().next(); !next.done; next = waiting.entries().next()) {
      const rest = restUntil - clock.now();
      // Asks that come during the rest are gathered into the write after it.
      if (rest > 0) {
        await clock.wait(rest);
        continue;
      }
      const [id, make] = next.value;
      waiting.delete(id);
      const started = clock.now();
      const job = make();
      if (job === null) continue;
      try {
        await write(job);
      } catch (failure) {
        failed(job, failure);
      }
      const spent = clock.now() - started;
      if (spent >= QUICK_WRITE_MS) restUntil = clock.now() + spent * REST_PER_WRITE;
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
