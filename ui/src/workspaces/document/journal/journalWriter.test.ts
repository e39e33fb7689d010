// The page's journal writer: one write in flight, the latest state of a job
// wins, and a failure does not stop the writes after it.

import { describe, expect, it } from "vitest";
import type { JobWrite } from "../../../host/journal";
import { deferred, settle, type Deferred } from "../../../testing/promises";
import { createJournalWriter } from "./journalWriter";

const job = (id: string, progress: string): JobWrite => ({ id, name: id, finished: false, open: true, progress });

function recordingWriter() {
  const writes: Array<{ job: JobWrite; done: Deferred<void> }> = [];
  const failures: string[] = [];
  const writer = createJournalWriter(
    (next) => {
      const done = deferred<void>();
      writes.push({ job: next, done });
      return done.promise;
    },
    (failed, failure) => failures.push(`${failed.id}: ${String(failure)}`),
  );
  return { writer, writes, failures };
}

describe("the journal writer", () => {
  it("writes one at a time, and of several asks for a job while another write is in flight, only the latest", async () => {
    const { writer, writes } = recordingWriter();
    let state = "1";
    writer.schedule("a", () => job("a", state));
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
    writes[0]!.done.reject("disk full");
    await settle();
    expect(failures).toEqual(["a: disk full"]);
    expect(writes.map((w) => w.job.id)).toEqual(["a", "b"]);
    writes[1]!.done.resolve();
    await writer.idle();
    // Idle again: the next ask starts at once.
    writer.schedule("c", () => job("c", "1"));
    expect(writes).toHaveLength(3);
  });
});
