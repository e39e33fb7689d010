// The page's journal writer: one write in flight, the latest state of a job
// wins, a failure does not stop the writes after it, and a slow write is
// followed by a rest that gathers the asks made meanwhile.

import { describe, expect, it, vi } from "vitest";
import type { JobWrite } from "../../../host/journal";
import { deferred, settle, type Deferred } from "../../../testing/promises";
import { createJournalWriter, type WriterClock } from "./journalWriter";

const job = (id: string, progress: string): JobWrite => ({ id, name: id, finished: false, open: true, progress });

// A clock that stands still: no write takes any time, so none is followed by a rest.
const STILL: WriterClock = { now: () => 0, wait: () => Promise.resolve(), nextTask: () => Promise.resolve() };

function recordingWriter(clock = STILL) {
  const writes: Array<{ job: JobWrite; done: Deferred<void> }> = [];
  const failures: string[] = [];
  const writer = createJournalWriter<JobWrite>(
    (next) => {
      const done = deferred<void>();
      writes.push({ job: next, done });
      return done.promise;
    },
    (failed, failure) => failures.push(`${failed.id}: ${String(failure)}`),
    clock,
  );
  return { writer, writes, failures };
}

describe("the journal writer", () => {
  it("writes one at a time, and of several asks for a job while another write is in flight, only the latest", async () => {
    const { writer, writes } = recordingWriter();
    let state = "1";
    writer.schedule("a", () => job("a", state));
    expect(writes).toHaveLength(0); // not in the task that asked
    await settle();
    expect(writes.map((w) => w.job.progress)).toEqual(["1"]);
    writer.schedule("a", () => job("a", "stale"));
    writer.schedule("b", () => job("b", "b1"));
    state = "3";
    writer.schedule("a", () => job("a", state));
    state = "4"; // read when its turn comes
    expect(writes).toHaveLength(1);

    const idle = writer.idle();
    writes[0]!.done.resolve();
    await settle();
    expect(writes.map((w) => `${w.job.id}${w.job.progress}`)).toEqual(["a1", "bb1"]);
    writes[1]!.done.resolve();
    await settle();
    expect(writes.map((w) => `${w.job.id}${w.job.progress}`)).toEqual(["a1", "bb1", "a4"]);
    writes[2]!.done.resolve();
    await idle;
  });

  it("reports a failed write and goes on with the next; a job with nothing to write is passed over", async () => {
    const { writer, writes, failures } = recordingWriter();
    writer.schedule("a", () => job("a", "1"));
    writer.schedule("gone", () => null);
    writer.schedule("b", () => job("b", "1"));
    await settle();
    writes[0]!.done.reject("disk full");
    await settle();
    expect(failures).toEqual(["a: disk full"]);
    expect(writes.map((w) => w.job.id)).toEqual(["a", "b"]);
    writes[1]!.done.resolve();
    await writer.idle();
    // Idle again: the next ask starts at once.
    writer.schedule("c", () => job("c", "1"));
    await settle();
    expect(writes).toHaveLength(3);
  });

  it("rests four times as long as a slow write took, then writes the latest state once; a quick write has no rest", async () => {
    let now = 0;
    const waits: Array<{ ms: number; done: Deferred<void> }> = [];
    const { writer, writes } = recordingWriter({
      now: () => now,
      wait: (ms) => {
        const done = deferred<void>();
        waits.push({ ms, done });
        return done.promise;
      },
      nextTask: () => Promise.resolve(),
    });
    let state = "1";
    writer.schedule("a", () => job("a", state));
    await settle();
    now += 50;
    writes[0]!.done.resolve();
    await settle();

    for (state of ["2", "3"]) writer.schedule("a", () => job("a", state));
    await settle();
    expect(writes).toHaveLength(1);
    expect(waits.map((w) => w.ms)).toEqual([200]);
    const idle = writer.idle();
    now += 200;
    waits[0]!.done.resolve();
    await settle();
    expect(writes.map((w) => w.job.progress)).toEqual(["1", "3"]);

    now += 2;
    writes[1]!.done.resolve();
    await settle();
    await idle;
    writer.schedule("a", () => job("a", "4"));
    await settle();
    expect(writes.map((w) => w.job.progress)).toEqual(["1", "3", "4"]);
    expect(waits).toHaveLength(1);
    writes[2]!.done.resolve();
    await writer.idle();
  });

  it("starts writing after the page's next paint, or after a while when the page paints nothing (hidden)", async () => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (paint: FrameRequestCallback) => frames.push(paint));
    try {
      const written: string[] = [];
      const writer = createJournalWriter<JobWrite>(
        async (next) => void written.push(next.progress),
        () => {},
      );
      writer.schedule("a", () => job("a", "1"));
      await vi.advanceTimersByTimeAsync(50);
      expect(written).toEqual([]);
      frames.shift()!(0);
      await vi.advanceTimersByTimeAsync(0);
      expect(written).toEqual(["1"]);

      writer.schedule("a", () => job("a", "2"));
      await vi.advanceTimersByTimeAsync(90);
      expect(written).toEqual(["1"]);
      await vi.advanceTimersByTimeAsync(20);
      expect(written).toEqual(["1", "2"]);
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });
});
