// The journal of the document workspace's jobs: one per document the user
// loaded, so that a run survives closing the program, a crash or a power cut.
// The page writes a job's journal after each finished block and reads it back
// at the next start; what the journal holds is the page's own text, which the
// host stores and returns without reading it.
//
// On disk, in the jobs folder (mode 0700, under the user's data folder):
//   ID.job     one header line, JSON {"finished", "name", "open"}, then the
//              page's progress text (the blocks' translations and the run);
//   ID.source  the page's source text (the blocks themselves), which can be
//              large (page pictures) and is written only when the page sends it.
//   ID.log     entries the page appended since the job file was written (one
//              line each, the page's text: a block's progress), so that a long
//              run does not rewrite the whole progress after every block. Its
//              first line names the job file it extends ({"log":TOKEN}, the
//              header's token, new with each job file); a log of an earlier
//              job file is not part of the journal and starts again at the
//              next append. A line a crash cut short is left out.
// Each file has mode 0600; the job file and the source are replaced
// atomically (atomic_file.h), the log is appended to and flushed. A temporary
// file a crash left behind is removed at the next listing, so is a source or
// a log without its job file. IDs are [A-Za-z0-9-]{1,64}, so no id names
// another path; entries are opened without following symbolic links. Each
// text, the number of jobs and the folder's bytes are bounded (JournalLimits).
//
// The page's facilities:
//   list_jobs  {}                         -> [{id, name, finished, open, size, modified, damaged?}]
//   read_job   {id}                       -> {id, name, finished, open, size, modified, source, progress, updates}
//   write_job  {id, name, finished, open, progress, source?} -> null
//   append_job {id, entries}              -> null
//   delete_job {id}                       -> null (also when there was none)
// `updates` are the log's entries in the order they were appended. `size` is
// the bytes of the job's files, `modified` the job file's time in
// milliseconds since 1970, newest first in the list; `damaged` says why a job
// file's header cannot be read (the job can still be deleted).
//
// Thread-safe: one call at a time touches the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/command_service.h"

namespace vellumbird {

// The bound of each of a journal's two texts; the page's texts are held in
// memory on both sides of the bridge.
inline constexpr std::size_t kMaxJournalBytes = std::size_t{256} << 20;  // 256 MiB
inline constexpr std::size_t kMaxJobNameBytes = 1024;

// What the page may make the journal hold at most, so that not even a page
// gone wrong fills the user's disk: the jobs, and their bytes together.
struct JournalLimits {
  std::size_t jobs = 1000;
  std::uint64_t total_bytes = std::uint64_t{16} << 30;  // 16 GiB
};

// True for an id the journal accepts: 1 to 64 of A-Z, a-z, 0-9 and "-".
bool is_job_id(std::string_view id);

struct JobHeader {
  std::string name;
  bool finished = false;
  bool open = false;
};

struct JobEntry {
  std::string id;
  JobHeader header;
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;
  std::optional<std::string> damaged;
};

struct JobRecord {
  JobEntry entry;
  std::string source;
  std::string progress;
  std::vector<std::string> updates;
};

class JobJournal {
 public:
  // `folder`: absolute; made (0700) on first use.
  explicit JobJournal(std::string folder, JournalLimits limits = {}) : folder_(std::move(folder)), limits_(limits) {}
  JobJournal(const JobJournal&) = delete;
  JobJournal& operator=(const JobJournal&) = delete;

  const std::string& folder() const { return folder_; }

  std::expected<std::vector<JobEntry>, std::string> list();
  std::expected<JobRecord, std::string> read(std::string_view id);
  // Writes the source first (when given), then the job file, so a job file
  // never names a source it lacks. On failure the files are as they were.
  // A new job past the limits' count, or a write that would take the folder
  // past their bytes, is refused.
  // The new job file's log is empty: what was appended to the job file it
  // replaces is no longer read.
  std::expected<void, std::string> write(std::string_view id, const JobHeader& header, std::string_view progress,
                                         std::optional<std::string_view> source);
  // Appends `entries` (no line breaks in them) to the log of the job's
  // current job file, flushed to disk before it returns. A job without a job
  // file, or with one written before logs were kept, is refused; so is a log
  // that would pass the bounds. On failure the log is as it was, or ends in
  // some of the entries (a line cut short is never read).
  std::expected<void, std::string> append(std::string_view id, const std::vector<std::string>& entries);
  std::expected<void, std::string> remove(std::string_view id);

 private:
  std::string folder_;
  JournalLimits limits_;
  std::mutex mutex_;
};

// The jobs folder under the user's data folder: DATA/vellumbird/jobs.
std::string job_journal_folder(std::string_view user_data_dir);

// The five facilities above; `journal` must outlive every call made through them.
Facilities make_job_journal_facilities(JobJournal& journal);

}  // namespace vellumbird
