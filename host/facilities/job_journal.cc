/*
 * Stores a job as up to three files in one private folder: a job file (a JSON header line, then
 * the page's progress text), a source file, and a log of lines appended since the job file was
 * last written. Each write puts a fresh token into the header and the log's first line repeats it,
 * so a log counts only for the job file it was begun for. list, read, write, append and remove
 * take the same mutex and open the folder anew; list also clears leftovers. The facilities at the
 * end turn the page's JSON arguments into these calls.
 */
#include "host/facilities/job_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

#include "host/commands/arg_reader.h"
#include "host/common/atomic_file.h"
#include "host/common/errno_text.h"
#include "host/common/json_parse.h"
#include "host/common/private_files.h"
#include "host/common/unique_fd.h"

namespace vellumbird {
namespace {

using nlohmann::json;

constexpr std::string_view kJobSuffix = ".job";
constexpr std::string_view kSourceSuffix = ".source";
constexpr std::string_view kLogSuffix = ".log";
// What a header line may take: a name of kMaxJobNameBytes, escaped, and the flags.
constexpr std::size_t kMaxHeaderBytes = 8 * kMaxJobNameBytes;
// "16 GiB", "256 MiB", "400 bytes".
std::string bytes_text(std::uint64_t bytes) {
  // The largest unit that divides evenly is used, so no figure is rounded: 1610612736 gives "1536
  // MiB". Zero divides evenly by both units, so it is kept out and gives "0 bytes".
  if (bytes != 0 && bytes % (std::uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes != 0 && bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

const std::string kTooLarge = "the journal is larger than " + bytes_text(kMaxJournalBytes);

std::string job_file(std::string_view id) { return std::string(id) + std::string(kJobSuffix); }
std::string source_file(std::string_view id) { return std::string(id) + std::string(kSourceSuffix); }
std::string log_file(std::string_view id) { return std::string(id) + std::string(kLogSuffix); }

// The first line of a log that extends the job file whose header has `token`.
std::string log_first_line(std::string_view token) { return json{{"log", token}}.dump() + "\n"; }

// A fresh token for a job file's log: only told apart from the job's earlier ones.
std::string new_log_token() {
  std::random_device device;
  std::mt19937_64 random((std::uint64_t{device()} << 32) ^ device());
  // Seventeen chars hold sixteen hex digits, padded with leading zeros, and the NUL that snprintf
  // adds; the returned string leaves the NUL out.
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(random()));
  return std::string(hex.data(), 16);
}

// The methods that take an id call this first, before they build a file name from it or take the
// lock.
std::expected<void, std::string> check_id(std::string_view id) {
  if (!is_job_id(id)) return std::unexpected("not a job id: " + json(std::string(id)).dump());
  return {};
}

std::int64_t milliseconds(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

struct EntryText {
  std::string bytes;
  struct stat info {};
};

// Up to `limit` bytes of the entry `name` of `folder`, or nothing when it does
// not exist. A symbolic link, a folder or a device is refused, not followed.
// `whole`: a file longer than `limit` is a failure, not a head.
std::expected<std::optional<EntryText>, std::string> read_entry(int folder, const std::string& name, std::size_t limit,
                                                                bool whole) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOFOLLOW makes a
  // symbolic link fail. What opens but is not a regular file is refused by the S_ISREG check
  // below.
  UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
  if (!file) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(errno_text("cannot read " + name, errno));
  }
  EntryText entry;
  if (::fstat(file.get(), &entry.info) != 0) return std::unexpected(errno_text("cannot read " + name, errno));
  if (!S_ISREG(entry.info.st_mode)) return std::unexpected("not a regular file: " + name);
  const auto size = static_cast<std::size_t>(entry.info.st_size);
  if (whole && size > limit) return std::unexpected(kTooLarge);
  entry.bytes.resize(std::min(size, limit));
  std::size_t filled = 0;
  while (filled < entry.bytes.size()) {
    const ssize_t n = ::read(file.get(), entry.bytes.data() + filled, entry.bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text("cannot read " + name, errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // The buffer was sized from fstat. If the file shrank before the reads were done, the unfilled
  // rest would stay as zero bytes, so it is cut off.
  entry.bytes.resize(filled);
  return entry;
}

// A job file: its header for the page, the token its log must name (made by each write;
// empty in job files written before logs were kept, which take no appends),
// and the page's text.
struct JobFile {
  JobHeader header;
  std::string log;
  // A view into the bytes given to split_job_file, which must outlive it; read copies it into the
  // record.
  std::string_view progress;
};

std::expected<JobFile, std::string> parse_header(std::string_view line) {
  auto value = parse_json(line);
  if (!value) return std::unexpected("unreadable header: " + value.error());
  const json& head = *value;
  // Each key is checked with contains before head[...] is used, because operator[] on a const json
  // must not meet a missing key. A missing log, or one that is not a string, is no failure: the
  // token stays empty.
  if (!head.is_object() || !head.contains("name") || !head["name"].is_string() || !head.contains("finished") ||
      !head["finished"].is_boolean() || !head.contains("open") || !head["open"].is_boolean())
    return std::unexpected(std::string("the header lacks its name, finished or open"));
  const auto log = head.find("log");
  return JobFile{.header = {.name = head["name"].get<std::string>(),
                            .finished = head["finished"].get<bool>(),
                            .open = head["open"].get<bool>()},
                 .log = log != head.end() && log->is_string() ? log->get<std::string>() : std::string(),
                 .progress = {}};
}

// Splits a job file into its header and the page's text.
std::expected<JobFile, std::string> split_job_file(std::string_view bytes) {
  // Only the first newline separates, so the page's text may hold newlines of its own. A head cut
  // off at a limit still splits if it takes in that newline; its progress is then cut short, so
  // list and append use only the header and token.
  const auto end = bytes.find('\n');
  if (end == std::string_view::npos) return std::unexpected(std::string("the header line is not complete"));
  auto file = parse_header(bytes.substr(0, end));
  if (!file) return std::unexpected(file.error());
  file->progress = bytes.substr(end + 1);
  return file;
}

// A missing entry, or one that is not a regular file, counts as 0, so callers can add up sources
// and logs that may not exist.
std::uint64_t entry_size(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Names of the folder's entries (fdopendir takes a descriptor of its own).
std::expected<std::vector<std::string>, std::string> entry_names(int folder, const std::string& path) {
  // closedir also closes the descriptor the stream was made from, so the caller's folder is
  // duplicated first. The duplicate shares its read position with the original, which is why the
  // stream is rewound before it is read.
  const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return std::unexpected(errno_text("cannot list " + path, errno));
  DIR* dir = ::fdopendir(own);
  if (!dir) {
    ::close(own);
    return std::unexpected(errno_text("cannot list " + path, errno));
  }
  std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
  ::rewinddir(dir);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  return names;
}

// Whether the folder has room for `added` bytes of job `id` in place of its
// files named in `replaced`: what the other files take stays.
std::expected<void, std::string> check_room(int folder, const std::vector<std::string>& names, std::string_view id,
                                            const std::vector<std::string>& replaced, std::uint64_t added,
                                            const JournalLimits& limits) {
  const std::string own_job = job_file(id);
  // Starts at 1 for the job being written, whose own file is skipped below, so new and existing
  // jobs are counted alike. With a limit of 3, rewriting one of three jobs gives 3 and passes; a
  // fourth job gives 4 and fails.
  std::size_t jobs = 1;
  std::uint64_t total = added;
  for (const std::string& name : names) {
    if (name != own_job && name.front() != '.' && ends_with(name, kJobSuffix)) ++jobs;
    // The old sizes of replaced files are left out because `added` stands in for them. If a job
    // has a 100-byte job file, a 50-byte log and a 1000-byte source, writing 120 bytes without a
    // new source counts 1120 for it.
    if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) total += entry_size(folder, name);
  }
  if (jobs > limits.jobs)
    return std::unexpected("there are " + std::to_string(limits.jobs) +
                           " journals already; delete the ones no longer needed");
  if (total > limits.total_bytes)
    return std::unexpected("the journals would take more than " + bytes_text(limits.total_bytes) +
                           "; delete the ones no longer needed");
  return {};
}

// Reads up to `size` bytes at `offset`; fewer only where the file ends.
std::expected<std::size_t, std::string> read_at(int file, char* out, std::size_t size, std::uint64_t offset,
                                                const std::string& name) {
  std::size_t filled = 0;
  while (filled < size) {
    // pread takes its position from the argument and leaves the descriptor's own alone. A short
    // read moves `filled` on and the loop asks for the rest.
    const ssize_t n = ::pread(file, out + filled, size - filled, static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text("cannot read " + name, errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

// Where the log's last complete line ends, at least `floor` (the end of its
// first line): what follows is a line an append did not finish.
std::expected<std::uint64_t, std::string> complete_end(int file, std::uint64_t size, std::uint64_t floor,
                                                       const std::string& name) {
  std::array<char, 4096> chunk{};
  for (std::uint64_t end = size; end > floor;) {
    // Searches backwards in chunks and never reads into the first line. With a size of 10000, a
    // floor of 27 and no newline found, it reads from 5904, then 1808, then 27, and returns 27. A
    // newline at chunk[i - 1] makes the result the position just after it.
    const std::uint64_t start = std::max<std::uint64_t>(floor, end > chunk.size() ? end - chunk.size() : 0);
    auto got = read_at(file, chunk.data(), static_cast<std::size_t>(end - start), start, name);
    if (!got) return std::unexpected(got.error());
    for (std::size_t i = *got; i > 0; --i)
      if (chunk[i - 1] == '\n') return start + i;
    end = start;
  }
  return floor;
}

// The entries of `log` when it extends the job file whose header has `token`:
// its complete lines after the first. None for a log of another job file.
std::vector<std::string> log_entries(std::string_view log, std::string_view token) {
  std::vector<std::string> entries;
  const std::string first = log_first_line(token);
  // `first` includes its newline, so a first line that was cut short does not match. After a
  // matching first line, "a\nb\nc" gives the entries a and b; c has no newline yet and is left
  // out.
  if (token.empty() || !log.starts_with(first)) return entries;
  log.remove_prefix(first.size());
  for (auto end = log.find('\n'); end != std::string_view::npos; end = log.find('\n')) {
    entries.emplace_back(log.substr(0, end));
    log.remove_prefix(end + 1);
  }
  return entries;
}

json entry_json(const JobEntry& entry) {
  json out{{"id", entry.id},
           {"name", entry.header.name},
           {"finished", entry.header.finished},
           {"open", entry.header.open},
           {"size", entry.size},
           {"modified", entry.modified_ms}};
  // The key is there only for a job whose file could not be read or split; its name is then the
  // id.
  if (entry.damaged) out["damaged"] = *entry.damaged;
  return out;
}

}  // namespace

bool is_job_id(std::string_view id) {
  // With only letters, digits and hyphens, an id cannot hold a slash, a dot or a NUL. Its file
  // names therefore stay inside the folder, do not look like the dot-named temporary files, and
  // give the id back when the suffix is taken off.
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string job_journal_folder(std::string_view user_data_dir) {
  return std::string(user_data_dir) + "/vellumbird/jobs";
}

std::expected<std::vector<JobEntry>, std::string> JobJournal::list() {
  // The lock also protects the clearing below: write stores a new job's source before its job
  // file, and a listing between those two steps would take that source for a leftover and delete
  // it.
  const std::lock_guard lock(mutex_);
  auto folder = open_private_folder(folder_);
  if (!folder) return std::unexpected(folder.error());
  auto names = entry_names(folder->get(), folder_);
  if (!names) return std::unexpected(names.error());

  std::vector<JobEntry> jobs;
  for (const std::string& name : *names) {
    // Left by a write that a crash cut short: never renamed, so never part of a journal.
    if (name.front() == '.' && ends_with(name, ".tmp")) {
      ::unlinkat(folder->get(), name.c_str(), 0);
      continue;
    }
    if (const auto suffix = ends_with(name, kSourceSuffix) ? kSourceSuffix
                            : ends_with(name, kLogSuffix)  ? kLogSuffix
                                                           : std::string_view();
        !suffix.empty()) {
      const std::string id = name.substr(0, name.size() - suffix.size());
      struct stat info {};
      // Only ENOENT proves that the job file is gone. After another failure of fstatat the source
      // or log is kept, since its job may still exist.
      if (is_job_id(id) && ::fstatat(folder->get(), job_file(id).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
          errno == ENOENT)
        ::unlinkat(folder->get(), name.c_str(), 0);  // its job file was never written, or is gone
      continue;
    }
    if (!ends_with(name, kJobSuffix)) continue;
    JobEntry entry;
    entry.id = name.substr(0, name.size() - kJobSuffix.size());
    if (!is_job_id(entry.id)) continue;
    // The header is enough for a listing, so the page's text, which may be large, is not read in
    // full.
    auto head = read_entry(folder->get(), name, kMaxHeaderBytes, false);
    if (head && !*head) continue;  // deleted meanwhile
    if (!head) {
      // An unreadable job is still listed, under its id, so the page can show it and delete it:
      // remove needs the id but not the header.
      entry.header.name = entry.id;
      entry.damaged = head.error();
    } else {
      entry.modified_ms = milliseconds((*head)->info);
      if (auto split = split_job_file((*head)->bytes)) {
        entry.header = std::move(split->header);
      } else {
        entry.header.name = entry.id;
        entry.damaged = split.error();
      }
    }
    entry.size = entry_size(folder->get(), name) + entry_size(folder->get(), source_file(entry.id)) +
                 entry_size(folder->get(), log_file(entry.id));
    jobs.push_back(std::move(entry));
  }
  // Newest first. Equal times fall back to the id, because the order readdir gives is unspecified
  // and could differ between listings. The time is the job file's own, which append does not
  // change.
  std::sort(jobs.begin(), jobs.end(), [](const JobEntry& a, const JobEntry& b) {
    return a.modified_ms != b.modified_ms ? a.modified_ms > b.modified_ms : a.id < b.id;
  });
  return jobs;
}

std::expected<JobRecord, std::string> JobJournal::read(std::string_view id) {
  if (auto ok = check_id(id); !ok) return std::unexpected(ok.error());
  const std::lock_guard lock(mutex_);
  auto folder = open_private_folder(folder_);
  if (!folder) return std::unexpected(folder.error());
  // write limits the progress text alone to kMaxJournalBytes and puts the header in front of it,
  // so the file as a whole may be longer by a header.
  auto job = read_entry(folder->get(), job_file(id), kMaxJournalBytes + kMaxHeaderBytes, true);
  if (!job) return std::unexpected(job.error());
  if (!*job) return std::unexpected("no such job: " + std::string(id));
  auto split = split_job_file((*job)->bytes);
  if (!split) return std::unexpected(split.error());
  auto source = read_entry(folder->get(), source_file(id), kMaxJournalBytes, true);
  if (!source) return std::unexpected(source.error());
  if (!*source) return std::unexpected("the job's source is missing: " + std::string(id));
  // No log is normal: write removes it, and it comes back with the first append. A missing source,
  // in contrast, fails the read.
  auto log = read_entry(folder->get(), log_file(id), kMaxJournalBytes, true);
  if (!log) return std::unexpected(log.error());

  JobRecord record;
  record.entry.id = std::string(id);
  record.entry.header = std::move(split->header);
  // The sizes are added up before the source's bytes are moved into the record below; afterwards
  // that string's size could no longer be relied on.
  record.entry.size = (*job)->bytes.size() + (*source)->bytes.size() + (*log ? (**log).bytes.size() : 0);
  record.entry.modified_ms = milliseconds((*job)->info);
  record.progress = std::string(split->progress);
  record.source = std::move((*source)->bytes);
  // A log with another token gives no updates, though its bytes are counted in the size above.
  if (*log) record.updates = log_entries((**log).bytes, split->log);
  return record;
}

std::expected<void, std::string> JobJournal::write(std::string_view id, const JobHeader& header,
                                                   std::string_view progress, std::optional<std::string_view> source) {
  if (auto ok = check_id(id); !ok) return std::unexpected(ok.error());
  if (header.name.size() > kMaxJobNameBytes)
    return std::unexpected("the job's name is longer than " + std::to_string(kMaxJobNameBytes) + " bytes");
  if (progress.size() > kMaxJournalBytes || (source && source->size() > kMaxJournalBytes))
    return std::unexpected(kTooLarge);
  const std::string head =
      json{{"name", header.name}, {"finished", header.finished}, {"open", header.open}, {"log", new_log_token()}}.dump(
          -1, ' ', false, json::error_handler_t::replace) +
      "\n";

  const std::lock_guard lock(mutex_);
  auto folder = open_private_folder(folder_);
  if (!folder) return std::unexpected(folder.error());
  auto names = entry_names(folder->get(), folder_);
  if (!names) return std::unexpected(names.error());
  // The log is listed because this write removes it. Without a new source the stored one stays, so
  // it is not listed and check_room goes on counting it.
  std::vector<std::string> replaced{job_file(id), log_file(id)};
  if (source) replaced.push_back(source_file(id));
  if (auto room = check_room(folder->get(), *names, id, replaced,
                             head.size() + progress.size() + (source ? source->size() : 0), limits_);
      !room)
    return room;
  constexpr AtomicWriteMode kPrivate{.bits = 0600, .keep_existing = false, .exact = true};
  // The source goes before the job file. If a first write stops between the two, a source without
  // a job is left, which list removes; the other order would leave a job that read rejects for its
  // missing source.
  if (source)
    if (auto written = write_file_atomically(folder_ + "/" + source_file(id), *source, kPrivate); !written)
      return written;
  std::string text;
  text.reserve(head.size() + progress.size());
  text.append(head).append(progress);
  // From this step on the new state counts: the stored log's token no longer matches, so read
  // skips its entries even if the unlink below does not happen.
  if (auto written = write_file_atomically(folder_ + "/" + job_file(id), text, kPrivate); !written) return written;
  // The new job file's token names no log yet: the old one is read no more, and goes.
  ::unlinkat(folder->get(), log_file(id).c_str(), 0);
  return {};
}

// Adds entries without rewriting the job file. Each entry becomes one line, so an entry with a
// newline would be read back as two and the whole call is refused before a file is touched. An
// empty entry is allowed and reads back as an empty string.
std::expected<void, std::string> JobJournal::append(std::string_view id, const std::vector<std::string>& entries) {
  if (auto ok = check_id(id); !ok) return std::unexpected(ok.error());
  std::string lines;
  for (const std::string& entry : entries) {
    if (entry.find('\n') != std::string::npos) return std::unexpected(std::string("a log entry holds a line break"));
    lines.append(entry).push_back('\n');
  }

  const std::lock_guard lock(mutex_);
  auto folder = open_private_folder(folder_);
  if (!folder) return std::unexpected(folder.error());
  // Only the token is needed here, so a head of the job file is enough, however long the progress
  // text is.
  auto head = read_entry(folder->get(), job_file(id), kMaxHeaderBytes, false);
  if (!head) return std::unexpected(head.error());
  if (!*head) return std::unexpected("no such job: " + std::string(id));
  auto split = split_job_file((*head)->bytes);
  if (!split) return std::unexpected(split.error());
  // Without a token a log could not be tied to this job file, and log_entries would return nothing
  // from it.
  if (split->log.empty()) return std::unexpected("the job's journal keeps no log: write it whole");

  const std::string name = log_file(id);
  UniqueFd file(
      ::openat(folder->get(), name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
  if (!file) return std::unexpected(errno_text("cannot write " + name, errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(errno_text("cannot write " + name, errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected("not a regular file: " + name);
  // The mode given to openat applies only to a file it creates, and the umask can take bits away,
  // so an existing or narrowed mode is set here.
  if ((info.st_mode & 07777) != 0600 && ::fchmod(file.get(), 0600) != 0)
    return std::unexpected(errno_text("cannot set the mode of " + name, errno));

  // The log goes on after its last complete line when it extends this job
  // file; otherwise it starts again.
  const std::string first = log_first_line(split->log);
  std::string start(first.size(), '\0');
  auto got = read_at(file.get(), start.data(), start.size(), 0, name);
  if (!got) return std::unexpected(got.error());
  std::uint64_t end = 0;
  std::string bytes;
  // A new, empty or shorter file gives fewer bytes than the first line has, and an older log
  // differs in its token. In both cases `end` stays 0 and the first line is written again ahead of
  // the entries.
  if (*got == first.size() && start == first) {
    auto complete = complete_end(file.get(), static_cast<std::uint64_t>(info.st_size), first.size(), name);
    if (!complete) return std::unexpected(complete.error());
    // With a 27-byte first line followed by "a\nb", the size is 30 and `end` becomes 29. Appending
    // c then cuts off the unfinished b and writes "c\n", for a log of 31 bytes.
    end = *complete;
  } else {
    bytes = first;
  }
  bytes += lines;
  // The limit holds for the log as it will be, not for this append alone. This check and the room
  // check come before the cut, so a refusal leaves the log's contents as they were.
  if (end + bytes.size() > kMaxJournalBytes) return std::unexpected(kTooLarge);
  auto names = entry_names(folder->get(), folder_);
  if (!names) return std::unexpected(names.error());
  // `end` plus the new bytes is the log's whole new size, so only the log's old size is left out;
  // the job file and source are still counted.
  if (auto room = check_room(folder->get(), *names, id, {name}, end + bytes.size(), limits_); !room) return room;

  // Cut first, so no byte of what was there is left after the new lines.
  if (::ftruncate(file.get(), static_cast<off_t>(end)) != 0)
    return std::unexpected(errno_text("cannot write " + name, errno));
  // O_APPEND puts the bytes at the end the cut has just set. If the write stops partway, the
  // unfinished last line is ignored by log_entries and cut off by the next append.
  if (auto written = write_all(file.get(), bytes, name); !written) return written;
  if (::fdatasync(file.get()) != 0) return std::unexpected(errno_text("cannot write " + name, errno));
  // An `end` of 0 means the log was begun anew and may have just been created. Its name in the
  // folder then needs a sync of its own, which syncing the file's data does not promise.
  if (end == 0) ::fsync(folder->get());
  return {};
}

// Files that are already missing are no failure, so removing a job twice, or one that was never
// written, succeeds. The header is not read, so a damaged job can be removed too.
std::expected<void, std::string> JobJournal::remove(std::string_view id) {
  if (auto ok = check_id(id); !ok) return std::unexpected(ok.error());
  const std::lock_guard lock(mutex_);
  auto folder = open_private_folder(folder_);
  if (!folder) return std::unexpected(folder.error());
  // The job file first: a source or log left alone is removed at the next listing.
  for (const std::string& name : {job_file(id), source_file(id), log_file(id)})
    if (::unlinkat(folder->get(), name.c_str(), 0) != 0 && errno != ENOENT)
      return std::unexpected(errno_text("cannot remove " + name, errno));
  ::fsync(folder->get());
  return {};
}

// The lambdas hold the journal by reference, so it must outlive the returned facilities. Each one
// checks its arguments in turn and returns the first error without calling the journal.
Facilities make_job_journal_facilities(JobJournal& journal) {
  Facilities f;
  f["list_jobs"] = [&journal](const json&, const EventEmitter&) -> Answer {
    auto jobs = journal.list();
    if (!jobs) return std::unexpected(jobs.error());
    json out = json::array();
    for (const JobEntry& entry : *jobs) out.push_back(entry_json(entry));
    return out;
  };
  f["read_job"] = [&journal](const json& args, const EventEmitter&) -> Answer {
    auto id = binding::ArgReader("read_job", args).text("id");
    if (!id) return std::unexpected(id.error());
    auto record = journal.read(*id);
    if (!record) return std::unexpected(record.error());
    // The same fields as in a listing, with the three large parts moved in rather than copied,
    // since the record is not used again.
    json out = entry_json(record->entry);
    out["source"] = std::move(record->source);
    out["progress"] = std::move(record->progress);
    out["updates"] = std::move(record->updates);
    return out;
  };
  f["append_job"] = [&journal](const json& args, const EventEmitter&) -> Answer {
    const binding::ArgReader reader("append_job", args);
    auto id = reader.text("id");
    if (!id) return std::unexpected(id.error());
    auto entries = reader.required("entries", binding::read_strings);
    if (!entries) return std::unexpected(entries.error());
    auto appended = journal.append(*id, *entries);
    if (!appended) return std::unexpected(appended.error());
    return json(nullptr);
  };
  f["write_job"] = [&journal](const json& args, const EventEmitter&) -> Answer {
    const binding::ArgReader reader("write_job", args);
    auto id = reader.text("id");
    if (!id) return std::unexpected(id.error());
    auto name = reader.text("name");
    if (!name) return std::unexpected(name.error());
    auto finished = reader.required("finished", binding::read_bool);
    if (!finished) return std::unexpected(finished.error());
    auto open = reader.required("open", binding::read_bool);
    if (!open) return std::unexpected(open.error());
    auto progress = reader.text("progress");
    if (!progress) return std::unexpected(progress.error());
    auto source = reader.optional_text("source");
    if (!source) return std::unexpected(source.error());
    // The view points into the local `source`, which lives until write has returned. Without a
    // source, nullopt tells write to leave the stored one in place.
    auto written = journal.write(*id, JobHeader{.name = std::move(*name), .finished = *finished, .open = *open},
                                 *progress, *source ? std::optional<std::string_view>(**source) : std::nullopt);
    if (!written) return std::unexpected(written.error());
    return json(nullptr);
  };
  f["delete_job"] = [&journal](const json& args, const EventEmitter&) -> Answer {
    auto id = binding::ArgReader("delete_job", args).text("id");
    if (!id) return std::unexpected(id.error());
    auto removed = journal.remove(*id);
    if (!removed) return std::unexpected(removed.error());
    return json(nullptr);
  };
  return f;
}

}  // namespace vellumbird
