// The host's journal of document jobs: each job's blocks and the run over
// them, kept in private files under the user's data folder so that a run
// survives closing the program or a crash. The host stores the texts as the
// page writes them (see workspaces/document/journal for what they hold).

import { callHost, type JobAppend, type JobWrite } from "./commands";

export type { JobAppend, JobEntry, JobRecord, JobWrite } from "./commands";

export const journal = {
  /** Every job's journal, newest first. */
  list: () => callHost("list_jobs"),
  read: (id: string) => callHost("read_job", { id }),
  /** Replaces the job's journal whole; the previous one stays if the write fails. */
  write: (job: JobWrite) => callHost("write_job", job),
  /** Adds entries to the progress the job's journal holds, as last written whole by this version. */
  append: (job: JobAppend) => callHost("append_job", job),
  /** Discards the job's journal; one that is gone already is no failure. */
  remove: (id: string) => callHost("delete_job", { id }),
};
