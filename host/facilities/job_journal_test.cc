// The document jobs' journal on a real file system: what the page writes
// comes back whole, private, and never from outside the jobs folder.
#include "host/facilities/job_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/testing/files.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_file;

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask drops the
// file type and keeps the permission, setuid, setgid and sticky bits: a folder's 040700 comes back
// as 0700. If lstat fails, the zeroed struct yields 0, which matches none of the modes expected
// here.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// googletest builds a new fixture for each test. Building it leaves the jobs folder unmade; the
// journal or put() makes it, which lets a test check that a refused call never created it.
class JobJournalTest : public ::testing::Test {
 protected:
  // Goes around the journal to set up states its own calls would not leave: torn headers, orphans,
  // stale logs. The unnamed stream is destroyed at the end of the statement, so the bytes are
  // flushed and closed before the journal looks at them.
  void put(const std::string& name, std::string_view bytes) const {
    fs::create_directories(jobs_);
    std::ofstream(jobs_ + "/" + name, std::ios::binary) << bytes;
  }
  // Members are initialised in the order they are declared, and each of these builds on the one
  // before: the data path needs the temporary folder, the jobs path the data path, the journal the
  // jobs path. Reordering them would read members not yet constructed.
  const testing::TempFolder temp_{"vellumbird-jobs"};
  const std::string data_ = temp_.path() + "/data";
  const std::string jobs_ = job_journal_folder(data_);
  JobJournal journal_{jobs_};
};

TEST_F(JobJournalTest, KeepsWhatThePageWroteInPrivateFiles) {
  ASSERT_TRUE(journal_.write("job-1", {.name = "报告.pdf", .finished = false, .open = true}, "{\"p\":1}",
                             std::string_view("SOURCE\nwith lines")));
  // A later write without a source keeps the one written before.
  ASSERT_TRUE(
      journal_.write("job-1", {.name = "报告.pdf", .finished = true, .open = false}, "{\"p\":2}", std::nullopt));

  auto record = journal_.read("job-1");
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->entry.header.name, "报告.pdf");
  EXPECT_TRUE(record->entry.header.finished);
  EXPECT_FALSE(record->entry.header.open);
  // Progress comes from the second write and the source from the first: passing nullopt leaves the
  // source file alone, while an empty text would be a source of its own.
  EXPECT_EQ(record->progress, "{\"p\":2}");
  EXPECT_EQ(record->source, "SOURCE\nwith lines");

  // Every folder the journal made, and both files, are the user's alone.
  EXPECT_EQ(mode_of(data_), 0700u);
  EXPECT_EQ(mode_of(data_ + "/vellumbird"), 0700u);
  EXPECT_EQ(mode_of(jobs_), 0700u);
  EXPECT_EQ(mode_of(jobs_ + "/job-1.job"), 0600u);
  EXPECT_EQ(mode_of(jobs_ + "/job-1.source"), 0600u);

  auto jobs = journal_.list();
  ASSERT_TRUE(jobs) << jobs.error();
  ASSERT_EQ(jobs->size(), 1u);
  const JobEntry& entry = jobs->front();
  EXPECT_EQ(entry.id, "job-1");
  // The source counts although the last write did not send it, because the size is taken from the
  // files present and not from what was last written.
  EXPECT_EQ(entry.size, fs::file_size(jobs_ + "/job-1.job") + fs::file_size(jobs_ + "/job-1.source"));
  EXPECT_EQ(entry.size, record->entry.size);
  const auto now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // A minute of slack allows for a slow machine and coarse file times, yet still catches a wrong
  // unit or epoch. Milliseconds since 1970 are far below 2^53, so the casts to double lose
  // nothing.
  EXPECT_NEAR(static_cast<double>(entry.modified_ms), static_cast<double>(now_ms), 60'000.0);
  EXPECT_FALSE(entry.damaged);

  ASSERT_TRUE(journal_.remove("job-1"));
  EXPECT_FALSE(fs::exists(jobs_ + "/job-1.job"));
  EXPECT_FALSE(fs::exists(jobs_ + "/job-1.source"));
  EXPECT_TRUE(journal_.remove("job-1")) << "removing what is gone is no failure";
  EXPECT_EQ(journal_.read("job-1").error(), "no such job: job-1");
}

TEST_F(JobJournalTest, ListsNewestFirst) {
  for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(journal_.write(id, {.name = id}, "x", std::string_view("s")));
  // Sets the job file's time by hand, since three quick writes could share one timestamp. It takes
  // "now" from the file clock because that clock's epoch need not be the system clock's.
  const auto at = [this](const char* id, int seconds) {
    const fs::path path = jobs_ + "/" + id + ".job";
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
  };
  // Ages of 30, 10 and 20 seconds give the order b, c, a, which is neither the order of writing
  // nor its reverse, so a list sorted by name or left unsorted fails.
  at("a", 30);
  at("b", 10);
  at("c", 20);
  auto jobs = journal_.list();
  ASSERT_TRUE(jobs);
  ASSERT_EQ(jobs->size(), 3u);
  EXPECT_EQ((*jobs)[0].id, "b");
  EXPECT_EQ((*jobs)[1].id, "c");
  EXPECT_EQ((*jobs)[2].id, "a");
}

TEST_F(JobJournalTest, TightensAFolderThatIsTooOpen) {
  // The mode of a folder made here depends on the umask; the chmod after it fixes 0755 whatever
  // the umask is.
  fs::create_directories(jobs_);
  ::chmod(jobs_.c_str(), 0755);
  ASSERT_TRUE(journal_.list());
  EXPECT_EQ(mode_of(jobs_), 0700u);
}

TEST_F(JobJournalTest, RefusesIdsThatCouldNameAnotherPath) {
  const std::string long_id(65, 'a');
  // "a\0b" is given its length of 3, or the string would end at the zero byte and become the valid
  // id "a". The 65-letter id is one past the bound, and the 64-letter one below is the longest
  // accepted.
  for (const std::string& id :
       {std::string(""), std::string(".."), std::string("../escape"), std::string("a/b"), std::string(".hidden"),
        std::string("a b"), std::string("a.job"), std::string("é"), std::string("a\0b", 3), long_id}) {
    const std::string shown = json(id).dump(-1, ' ', false, json::error_handler_t::replace);
    auto written = journal_.write(id, {.name = "x"}, "p", std::string_view("s"));
    ASSERT_FALSE(written) << shown;
    EXPECT_EQ(written.error(), "not a job id: " + shown);
    EXPECT_FALSE(journal_.read(id)) << shown;
    EXPECT_FALSE(journal_.remove(id)) << shown;
  }
  EXPECT_TRUE(is_job_id(std::string(64, 'Z')));
  EXPECT_TRUE(is_job_id("0f8e-AB"));
  EXPECT_FALSE(fs::exists(temp_.path() + "/escape.job"));
  EXPECT_FALSE(fs::exists(jobs_)) << "a refused id touches nothing";
}

TEST_F(JobJournalTest, WhatACrashLeftBehindIsCleanedOrShownDamaged) {
  ASSERT_TRUE(journal_.write("kept", {.name = "kept.txt"}, "p", std::string_view("s")));
  // A write cut short before its rename, and a source whose job file never came.
  put(".kept.job.vellumbird-0123456789abcdef.tmp", "{\"name\":\"torn");
  put("orphan.source", "source alone");
  // A job file cut inside its header, and one whose header is not ours.
  put("torn.job", "{\"name\":\"torn.pdf\",\"fini");
  // Valid JSON on a complete line, but an array and not an object, so it gets past the check that
  // stops the torn file and fails on the missing keys.
  put("foreign.job", "[1,2]\nbody");

  // Listing does the cleaning as well as the reporting, so the checks on the folder have to come
  // after this call.
  auto jobs = journal_.list();
  ASSERT_TRUE(jobs) << jobs.error();
  EXPECT_FALSE(fs::exists(jobs_ + "/.kept.job.vellumbird-0123456789abcdef.tmp"));
  EXPECT_FALSE(fs::exists(jobs_ + "/orphan.source"));
  EXPECT_TRUE(fs::exists(jobs_ + "/kept.source"));

  ASSERT_EQ(jobs->size(), 3u);
  // Keyed by id because the three files may carry the same time, which leaves their order in the
  // list open.
  std::map<std::string, JobEntry> by_id;
  for (const JobEntry& entry : *jobs) by_id[entry.id] = entry;
  EXPECT_FALSE(by_id["kept"].damaged);
  ASSERT_TRUE(by_id["torn"].damaged);
  EXPECT_EQ(*by_id["torn"].damaged, "the header line is not complete");
  // With no readable header the id stands in for the name: "torn", not the "torn.pdf" in the cut
  // text.
  EXPECT_EQ(by_id["torn"].header.name, "torn");
  ASSERT_TRUE(by_id["foreign"].damaged);
  EXPECT_EQ(*by_id["foreign"].damaged, "the header lacks its name, finished or open");

  EXPECT_EQ(journal_.read("torn").error(), "the header line is not complete");
  ASSERT_TRUE(journal_.remove("torn"));
  EXPECT_FALSE(fs::exists(jobs_ + "/torn.job"));
  // A job file without its source is not a job that can be opened.
  put("lonely.job", "{\"finished\":false,\"name\":\"l\",\"open\":false}\n{}");
  EXPECT_EQ(journal_.read("lonely").error(), "the job's source is missing: lonely");
}

TEST_F(JobJournalTest, RefusesAnOversizedJournalAndKeepsTheOldOne) {
  ASSERT_TRUE(journal_.write("big", {.name = "big.pdf"}, "old", std::string_view("old source")));
  // One byte past the bound. The pairs below hold views into this string, so it has to outlive the
  // loop.
  const std::string huge(kMaxJournalBytes + 1, 'x');
  for (const auto& [progress, source] :
       {std::pair<std::string_view, std::optional<std::string_view>>{huge, "s"}, {"p", std::string_view(huge)}}) {
    auto written = journal_.write("big", {.name = "big.pdf"}, progress, source);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "the journal is larger than 256 MiB");
  }
  auto written = journal_.write("big", {.name = std::string(kMaxJobNameBytes + 1, 'n')}, "p", std::nullopt);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "the job's name is longer than 1024 bytes");

  auto record = journal_.read("big");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->progress, "old");
  // In the first refused write the progress was too large but the source was a valid "s". Finding
  // the old source here shows that both sizes are checked before the source, which goes first, is
  // replaced.
  EXPECT_EQ(record->source, "old source");
  // A file grown past the bound on disk is refused on its size, not read.
  put("grown.source", "s");
  fs::resize_file(jobs_ + "/grown.source", kMaxJournalBytes + 1);
  // The header is whole, so the refusal can come only from the size of the source.
  put("grown.job", "{\"finished\":false,\"name\":\"g\",\"open\":false}\n{}");
  EXPECT_EQ(journal_.read("grown").error(), "the journal is larger than 256 MiB");
}

TEST_F(JobJournalTest, KeepsWithinItsCountAndBytes) {
  JobJournal small(jobs_, JournalLimits{.jobs = 2, .total_bytes = 400});
  const std::string source(100, 's');
  ASSERT_TRUE(small.write("one", {.name = "1"}, "p", std::string_view(source)));
  ASSERT_TRUE(small.write("two", {.name = "2"}, "p", std::string_view(source)));
  // A third job is refused; the two rewrite themselves as before.
  auto third = small.write("three", {.name = "3"}, "p", std::string_view("s"));
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error(), "there are 2 journals already; delete the ones no longer needed");
  // The count is checked before the source is written; otherwise the refused job would leave an
  // orphan behind.
  EXPECT_FALSE(fs::exists(jobs_ + "/three.source"));
  ASSERT_TRUE(small.write("two", {.name = "2"}, "p2", std::nullopt));

  // Bytes: the job's own old files do not count against its new ones.
  const std::string grown(150, 's');
  // Counting the replaced files too would give 100 + 100 + 150 = 350 source bytes, and the job
  // files' headers would take that past 400.
  ASSERT_TRUE(small.write("two", {.name = "2"}, "p", std::string_view(grown)));
  // The source kept on disk counts: 100 for "one", 150 for "two" and 200 of new progress make 450,
  // over 400 before any header.
  auto too_big = small.write("two", {.name = "2"}, std::string(200, 'p'), std::nullopt);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "the journals would take more than 400 bytes; delete the ones no longer needed");
  EXPECT_EQ(small.read("two")->source, grown);
  ASSERT_TRUE(small.remove("one"));
  EXPECT_TRUE(small.write("three", {.name = "3"}, "p", std::string_view("s")));
}

TEST_F(JobJournalTest, FollowsNoSymbolicLink) {
  const std::string outside = temp_.path() + "/outside.txt";
  // The target is a well-formed job file, so following the link would list an undamaged job named
  // "secret".
  std::ofstream(outside) << "{\"finished\":false,\"name\":\"secret\",\"open\":true}\nsecret";
  fs::create_directories(jobs_);
  fs::create_symlink(outside, jobs_ + "/link.job");
  fs::create_symlink(outside, jobs_ + "/link.source");

  auto jobs = journal_.list();
  ASSERT_TRUE(jobs);
  ASSERT_EQ(jobs->size(), 1u);
  EXPECT_TRUE(jobs->front().damaged) << "a link is not read through";
  EXPECT_NE(jobs->front().header.name, "secret");
  EXPECT_FALSE(journal_.read("link"));
  // Writing replaces the link itself; the file it pointed at stays as it was.
  ASSERT_TRUE(journal_.write("link", {.name = "mine"}, "p", std::string_view("s")));
  EXPECT_EQ(read_file(outside), "{\"finished\":false,\"name\":\"secret\",\"open\":true}\nsecret");
  EXPECT_FALSE(fs::is_symlink(jobs_ + "/link.job"));
  ASSERT_TRUE(journal_.remove("link"));
  EXPECT_TRUE(fs::exists(outside));

  // The jobs folder itself as a link to elsewhere is refused.
  const testing::TempFolder other{"vellumbird-jobs-other"};
  const std::string linked_data = other.path() + "/data";
  fs::create_directories(linked_data + "/vellumbird");
  // The link leads to a folder that exists, so the refusal comes from its being a link and not
  // from a missing target.
  fs::create_symlink(temp_.path(), job_journal_folder(linked_data));
  JobJournal linked(job_journal_folder(linked_data));
  auto refused = linked.list();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("cannot open the folder"), std::string::npos) << refused.error();
}

TEST_F(JobJournalTest, FacilitiesBindTheirArgumentsAndAnswerJson) {
  Facilities f = make_job_journal_facilities(journal_);
  const EventEmitter none = [](std::string_view, json) {};
  auto written = f["write_job"](
      json{{"id", "j"}, {"name", "a.md"}, {"finished", false}, {"open", true}, {"progress", "P"}, {"source", "S"}},
      none);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, json(nullptr));

  auto read = f["read_job"](json{{"id", "j"}}, none);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)["source"], "S");
  EXPECT_EQ((*read)["progress"], "P");
  EXPECT_EQ((*read)["updates"], json::array());
  EXPECT_EQ((*read)["name"], "a.md");
  EXPECT_EQ((*read)["open"], true);
  EXPECT_FALSE(read->contains("damaged"));

  // An explicit empty object, since json{} would be null.
  auto listed = f["list_jobs"](json::object(), none);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]["size"], (*read)["size"]);

  EXPECT_EQ(f["write_job"](json{{"id", "j"}, {"name", "a"}, {"finished", "no"}, {"open", true}, {"progress", ""}}, none)
                .error(),
            "invalid args `finished` for command `write_job`: invalid type: string \"no\", expected a boolean");
  EXPECT_EQ(f["read_job"](json::object(), none).error(),
            "invalid args `id` for command `read_job`: command read_job missing required key id");
  // Pairs that start with a string make a JSON object, while the two plain strings make an array,
  // as `entries` requires.
  ASSERT_TRUE(f["append_job"](json{{"id", "j"}, {"entries", {"E1", "E2"}}}, none));
  EXPECT_EQ((*f["read_job"](json{{"id", "j"}}, none))["updates"], json::array({"E1", "E2"}));
  EXPECT_EQ(f["append_job"](json{{"id", "j"}, {"entries", "E3"}}, none).error(),
            "invalid args `entries` for command `append_job`: invalid type: string \"E3\", expected a sequence");
  ASSERT_TRUE(f["delete_job"](json{{"id", "j"}}, none));
  // With no jobs the answer is an empty array and not null, so the page can go through it as
  // usual.
  EXPECT_EQ(*f["list_jobs"](json::object(), none), json::array());
}

TEST_F(JobJournalTest, AppendsToTheLogOfItsJobFileAndReadsOnlyWholeLines) {
  ASSERT_TRUE(journal_.write("job", {.name = "long.pdf", .open = true}, "P1", std::string_view("S")));
  ASSERT_TRUE(journal_.append("job", {"a", "b"}));
  ASSERT_TRUE(journal_.append("job", {"c"}));
  EXPECT_EQ(mode_of(jobs_ + "/job.log"), 0600u);
  auto record = journal_.read("job");
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->progress, "P1");
  EXPECT_EQ(record->updates, (std::vector<std::string>{"a", "b", "c"}));
  const auto on_disk =
      fs::file_size(jobs_ + "/job.job") + fs::file_size(jobs_ + "/job.source") + fs::file_size(jobs_ + "/job.log");
  EXPECT_EQ(record->entry.size, on_disk);
  EXPECT_EQ(journal_.list()->front().size, on_disk);

  // A line a crash cut short is not read, and the next append goes on from the last whole line.
  std::ofstream(jobs_ + "/job.log", std::ios::app) << "{\"torn";
  EXPECT_EQ(journal_.read("job")->updates, (std::vector<std::string>{"a", "b", "c"}));
  // The torn tail has to go before the new entry is written; left in place, it would join with "d"
  // into the single line {"tornd.
  ASSERT_TRUE(journal_.append("job", {"d"}));
  EXPECT_EQ(journal_.read("job")->updates, (std::vector<std::string>{"a", "b", "c", "d"}));

  // A whole write starts a new job file, which nothing appended before follows.
  ASSERT_TRUE(journal_.write("job", {.name = "long.pdf", .open = true}, "P2", std::nullopt));
  EXPECT_FALSE(fs::exists(jobs_ + "/job.log"));
  ASSERT_TRUE(journal_.append("job", {"e"}));
  // Keeps the log's bytes together with the token of P2's job file, to be put back once P3 has a
  // new token.
  const std::string log_of_p2 = read_file(jobs_ + "/job.log");
  ASSERT_TRUE(journal_.write("job", {.name = "long.pdf", .open = true}, "P3", std::nullopt));
  put("job.log", log_of_p2);  // as if the program ended before removing it
  record = journal_.read("job");
  EXPECT_EQ(record->progress, "P3");
  EXPECT_TRUE(record->updates.empty());
  ASSERT_TRUE(journal_.append("job", {"f"}));
  // The stale log is started afresh and not extended, or "e" would come back as progress made
  // after P3.
  EXPECT_EQ(journal_.read("job")->updates, std::vector<std::string>{"f"});

  ASSERT_TRUE(journal_.remove("job"));
  EXPECT_FALSE(fs::exists(jobs_ + "/job.log"));
}

TEST_F(JobJournalTest, RefusesAppendsItCouldNotReadBack) {
  EXPECT_EQ(journal_.append("none", {"a"}).error(), "no such job: none");
  EXPECT_EQ(journal_.append("../x", {"a"}).error(), "not a job id: \"../x\"");
  // A job file from before logs were kept names none to append to.
  put("old.job", "{\"finished\":false,\"name\":\"o\",\"open\":true}\nP");
  // The source is there so that the read below succeeds: a job without a log token can still be
  // read, just not appended to.
  put("old.source", "S");
  EXPECT_EQ(journal_.append("old", {"a"}).error(), "the job's journal keeps no log: write it whole");
  EXPECT_TRUE(journal_.read("old")->updates.empty());

  ASSERT_TRUE(journal_.write("job", {.name = "j"}, "P", std::string_view("S")));
  // A break inside an entry would read back as two updates. The entries are checked before the
  // first is written, so the valid "a" leaves no log either.
  EXPECT_EQ(journal_.append("job", {"a", "two\nlines"}).error(), "a log entry holds a line break");
  EXPECT_FALSE(fs::exists(jobs_ + "/job.log"));

  // Within the folder's bytes, counting what the log holds already.
  JobJournal small(jobs_, JournalLimits{.jobs = 10, .total_bytes = 200});
  ASSERT_TRUE(small.append("job", {std::string(40, 'a')}));
  // With their line breaks the entries take 41 + 101 = 142 bytes; the job file, its source and the
  // log's first line bring the sum past 200.
  auto refused = small.append("job", {std::string(100, 'b')});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the journals would take more than 200 bytes; delete the ones no longer needed");
  EXPECT_EQ(small.read("job")->updates, std::vector<std::string>{std::string(40, 'a')});

  // A log left without its job file goes at the next listing; a link in its place is not written through.
  put("gone.log", "{\"log\":\"x\"}\na\n");
  ASSERT_TRUE(journal_.list());
  EXPECT_FALSE(fs::exists(jobs_ + "/gone.log"));
  const std::string outside = temp_.path() + "/outside.txt";
  std::ofstream(outside) << "mine";
  // The real log has to go first, as a link cannot be created over an existing name.
  fs::remove(jobs_ + "/job.log");
  fs::create_symlink(outside, jobs_ + "/job.log");
  EXPECT_FALSE(journal_.append("job", {"a"}));
  EXPECT_EQ(read_file(outside), "mine");
}

}  // namespace
}  // namespace vellumbird
