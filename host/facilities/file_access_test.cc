// File access within the user's choices, on real files in a temporary folder.
#include "host/facilities/file_access.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/common/atomic_file.h"
#include "host/common/private_files.h"
#include "host/common/unique_fd.h"
#include "host/testing/files.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// gtest builds a new fixture for each test, so each starts with a folder of its own and no grants,
// and has to grant what it wants to reach.
class FileAccessTest : public ::testing::Test {
 protected:
  // Creates the file or replaces its contents and returns the full path. The unnamed stream is
  // closed at the end of its statement, so the bytes are written out before a test goes on.
  std::string file(const std::string& name, std::string_view contents = "hello") const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  const testing::TempFolder folder_{"vellumbird-files"};
  // Built from folder_, so it has to stay declared after it: members are initialised in the order
  // of declaration.
  const std::string dir_ = folder_.path();
  FileGrants grants_;
};

// The two lists show that a system folder counts at the root and as a whole name: `/dev/shm/x`
// matches, `/devices` shares just the first letters, and `/tmp/dev/null` has the name further
// down.
TEST(SystemPath, CoversTheKernelAndDeviceFoldersOnly) {
  for (const char* path : {"/proc", "/proc/self/environ", "/sys", "/sys/kernel/x", "/dev", "/dev/null", "/dev/shm/x"})
    EXPECT_TRUE(is_system_path(path)) << path;
  for (const char* path : {"/", "/home/u/proc", "/procx", "/system/x", "/devices", "/tmp/dev/null", "/home/u/doc.md"})
    EXPECT_FALSE(is_system_path(path)) << path;
}

TEST_F(FileAccessTest, ReadsOnlyWhatWasChosen) {
  // The length 4 is given because a literal without it would end at the NUL. Together with 0xff it
  // shows that a read returns raw bytes, not text.
  const std::string chosen = file("chosen.txt", std::string("a\0b\xff", 4));
  const std::string other = file("other.txt");
  ASSERT_TRUE(grant_chosen_read(grants_, chosen));

  auto bytes = read_chosen_file(grants_, chosen);
  // The text after << is evaluated on failure alone, which matters because error() may not be
  // called on a result that holds a value.
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(*bytes, std::string("a\0b\xff", 4));

  // `other` lies in the same folder and is readable, so the refusal shows that a grant covers one
  // file and not its neighbours.
  auto refused = read_chosen_file(grants_, other);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path was not chosen by the user: " + other);
  auto system = read_chosen_file(grants_, "/etc/passwd");
  ASSERT_FALSE(system);
  EXPECT_EQ(system.error(), "path was not chosen by the user: /etc/passwd");
  // A read grant is no write grant.
  auto write = write_chosen_file(grants_, chosen, "x");
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error(), "path was not returned by the save dialog: " + chosen);
  EXPECT_EQ(read_file(chosen), std::string("a\0b\xff", 4));
}

TEST_F(FileAccessTest, ComparesRealPathsNotSpellings) {
  const std::string chosen = file("chosen.txt");
  // `/sub/..` needs a real folder, since realpath looks up each component and would fail on a
  // missing one.
  fs::create_directory(dir_ + "/sub");
  ASSERT_TRUE(grant_chosen_read(grants_, chosen));

  // Other spellings of the chosen file read it.
  for (const std::string& spelling : {dir_ + "/sub/../chosen.txt", dir_ + "/./chosen.txt", dir_ + "//chosen.txt"}) {
    auto bytes = read_chosen_file(grants_, spelling);
    EXPECT_TRUE(bytes) << spelling << ": " << bytes.error();
  }
  fs::create_symlink(chosen, dir_ + "/link-to-chosen");
  EXPECT_TRUE(read_chosen_file(grants_, dir_ + "/link-to-chosen"));

  // A link the user chose is the file it leads to: a link to a secret is not
  // the secret's grant, and a chosen link to a secret grants only the secret.
  fs::create_symlink("/etc/hostname", dir_ + "/innocent.txt");
  // The outcome is the same whether or not the machine has /etc/hostname: a target that exists is
  // not granted, and one that is missing does not resolve.
  auto through_link = read_chosen_file(grants_, dir_ + "/innocent.txt");
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error(), "path was not chosen by the user: " + dir_ + "/innocent.txt");

  // Spellings the host refuses before any lookup.
  auto relative = read_chosen_file(grants_, "chosen.txt");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "path is not absolute: chosen.txt");
  // Cut at the NUL this would be exactly the granted path, so the case shows that the check runs
  // before the text becomes a C string.
  auto nul = read_chosen_file(grants_, chosen + std::string("\0.pdf", 5));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error(), "path has a NUL character");
  auto empty = read_chosen_file(grants_, "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "path is empty");
}

TEST_F(FileAccessTest, RefusesWhatIsNoRegularFileEvenWhenChosen) {
  fs::create_directory(dir_ + "/folder");
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = dir_ + "/socket";
  UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(sock.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Row {
    std::string path;
    std::string failure;
  };
  // /dev/null and /dev/zero are devices and /sys/kernel is a folder, yet they get the system
  // folder text, because chosen_read_path compares the path before read_chosen_file looks at the
  // type.
  const Row table[] = {
      {dir_ + "/folder", "is a folder: " + dir_ + "/folder"},
      {fifo, "is a FIFO: " + fifo},
      {socket_path, "is a socket: " + socket_path},
      {"/dev/null", "system folders are refused: /dev/null"},
      {"/dev/zero", "system folders are refused: /dev/zero"},
      {"/proc/self/environ", "system folders are refused: /proc/self/environ"},
      {"/proc/self/status", "system folders are refused: /proc/self/status"},
      {"/sys/kernel", "system folders are refused: /sys/kernel"},
  };
  for (const auto& row : table) {
    // Granting checks nothing but that the path resolves, so these grants succeed and the refusal
    // comes at the read. The FIFO has no writer, but its type is found by stat before an open, so
    // nothing waits.
    ASSERT_TRUE(grant_chosen_read(grants_, row.path)) << row.path;
    auto bytes = read_chosen_file(grants_, row.path);
    ASSERT_FALSE(bytes) << row.path;
    EXPECT_EQ(bytes.error(), row.failure);
  }
  // A link in the user's folder that leads into /proc is refused as /proc.
  fs::create_symlink("/proc/self/environ", dir_ + "/environ.txt");
  ASSERT_TRUE(grant_chosen_read(grants_, dir_ + "/environ.txt"));
  auto linked = read_chosen_file(grants_, dir_ + "/environ.txt");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), "system folders are refused: " + dir_ + "/environ.txt");
}

TEST_F(FileAccessTest, CapsTheSizeOfAReadAtItsBoundary) {
  const std::string path = file("sized.bin", std::string(1000, 'x'));
  ASSERT_TRUE(grant_chosen_read(grants_, path));
  // With 999 the size from fstat refuses at once. With 1000 the full buffer grows by one byte, and
  // the read into it returns 0, which ends the loop with the whole file.
  for (std::size_t limit : {999u, 1000u, 1001u}) {
    auto bytes = read_chosen_file(grants_, path, limit);
    EXPECT_EQ(bytes.has_value(), limit >= 1000) << limit;
  }
  // The real cap, on a sparse file one byte over 64 MiB: refused before reading.
  const std::string big = file("big.bin", "");
  fs::resize_file(big, kMaxReadBytes + 1);
  ASSERT_TRUE(grant_chosen_read(grants_, big));
  auto refused = read_chosen_file(grants_, big);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "file is larger than 64 MiB: " + big);
  fs::resize_file(big, kMaxReadBytes);
  auto at_cap = read_chosen_file(grants_, big);
  ASSERT_TRUE(at_cap) << at_cap.error();
  EXPECT_EQ(at_cap->size(), kMaxReadBytes);
}

// Documents go through the same scope as file bytes, checked before the
// reader opens anything. No PDF engine here: a PDF that gets past the scope
// says so ("the PDF engine is not set up"), one that does not never asks.
TEST_F(FileAccessTest, ReadsOnlyChosenDocumentsAndChecksTheScopeFirst) {
  const std::string chosen = file("chosen.md", "# chosen");
  const std::string other = file("other.txt", "not chosen");
  const std::string chosen_pdf = file("chosen.pdf", "%PDF-");
  fs::create_symlink("/etc/hostname", dir_ + "/innocent.txt");
  fs::create_symlink("/proc/self/environ", dir_ + "/environ.txt");
  const std::string fifo = dir_ + "/pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir_ + "/sub");
  // `other`, innocent.txt and the FIFO stay ungranted, while environ.txt is granted so that the
  // system folder check, which comes after the grant lookup, is reached.
  for (const std::string& path : {chosen, chosen_pdf, dir_ + "/environ.txt"})
    ASSERT_TRUE(grant_chosen_read(grants_, path));

  struct Row {
    std::string path;
    std::string outcome;  // the text, or the failure after "failure: "
  };
  const std::string nul = chosen + std::string("\0.txt", 5);
  // /etc/passwd exists on a usual system and /nowhere/letter.docx does not, yet both get the same
  // text, so a page cannot use refusals to find out which files exist.
  const Row table[] = {
      {chosen, "# chosen"},
      {chosen, "# chosen"},                        // a grant serves every read of the run
      {dir_ + "/./sub/../chosen.md", "# chosen"},  // another spelling of the chosen file
      {dir_ + "//chosen.md", "# chosen"},
      {chosen_pdf, "failure: the PDF engine is not set up"},
      {other, "failure: path was not chosen by the user: " + other},
      {dir_ + "/innocent.txt", "failure: path was not chosen by the user: " + dir_ + "/innocent.txt"},
      {"/etc/passwd", "failure: path was not chosen by the user: /etc/passwd"},
      {"/etc/os-release.pdf", "failure: path was not chosen by the user: /etc/os-release.pdf"},
      {"/nowhere/letter.docx", "failure: path was not chosen by the user: /nowhere/letter.docx"},
      {fifo, "failure: path was not chosen by the user: " + fifo},  // and it does not wait for a writer
      {dir_ + "/environ.txt", "failure: system folders are refused: " + dir_ + "/environ.txt"},
      {nul, "failure: path has a NUL character"},
      {"/etc/passwd" + std::string("\0.txt", 5), "failure: path has a NUL character"},
      {"chosen.md", "failure: path is not absolute: chosen.md"},
      {"../chosen.md", "failure: path is not absolute: ../chosen.md"},
      {"", "failure: path is empty"},
  };
  for (const auto& row : table) {
    auto text = read_chosen_document(grants_, nullptr, row.path);
    EXPECT_EQ(text ? text->text : "failure: " + text.error(), row.outcome) << row.path;
  }
}

TEST_F(FileAccessTest, AChosenDocumentIsReadThroughItsRealPathWithTheReadersBudget) {
  // Chosen through a link: the link's name chooses the reader, the file it
  // leads to is what is read, and a link swapped afterwards reads nothing new.
  const std::string target = file("stored-as.bin", "text behind a link");
  fs::create_symlink(target, dir_ + "/notes.txt");
  ASSERT_TRUE(grant_chosen_read(grants_, dir_ + "/notes.txt"));
  EXPECT_EQ(read_chosen_document(grants_, nullptr, dir_ + "/notes.txt").value_or(DocumentText{"failed", {}}).text,
            "text behind a link");
  fs::remove(dir_ + "/notes.txt");
  // The link has the same name as at the grant but resolves to another path, and the grant holds
  // the path of stored-as.bin.
  fs::create_symlink("/etc/hostname", dir_ + "/notes.txt");
  auto swapped = read_chosen_document(grants_, nullptr, dir_ + "/notes.txt");
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "path was not chosen by the user: " + dir_ + "/notes.txt");

  // A chosen file over the budget is refused on its size, at once.
  const std::string huge = file("huge.txt", "");
  // The conversion to uintmax_t comes before the shift, as 10 << 30 does not fit an int: it is
  // 10737418240, the number in the message below.
  fs::resize_file(huge, std::uintmax_t{10} << 30);
  ASSERT_TRUE(grant_chosen_read(grants_, huge));
  auto refused = read_chosen_document(grants_, nullptr, huge);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "file is larger than the 64 MiB limit of text and Markdown files: 10737418240 bytes");
}

TEST_F(FileAccessTest, WritesOncePerSaveDialogAnswer) {
  const std::string target = dir_ + "/Translated_report.md";
  ASSERT_TRUE(grant_chosen_write(grants_, target));  // a new file: resolved through its folder
  ASSERT_TRUE(write_chosen_file(grants_, target, "# 译文\n"));
  EXPECT_EQ(read_file(target), "# 译文\n");

  auto again = write_chosen_file(grants_, target, "overwritten");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "path was not returned by the save dialog: " + target);
  EXPECT_EQ(read_file(target), "# 译文\n");

  // Two answers of the dialog, two writes; a write grant is no read grant.
  ASSERT_TRUE(grant_chosen_write(grants_, target));
  // Grants of one path add up instead of merging: two give two writes, and the third is refused.
  ASSERT_TRUE(grant_chosen_write(grants_, target));
  EXPECT_TRUE(write_chosen_file(grants_, target, "one"));
  // Resolved to its real path, this spelling matches the grant and uses up the second one.
  EXPECT_TRUE(write_chosen_file(grants_, dir_ + "/./Translated_report.md", "two"));
  EXPECT_FALSE(write_chosen_file(grants_, target, "three"));
  EXPECT_EQ(read_file(target), "two");
  EXPECT_FALSE(read_chosen_file(grants_, target));

  // The third path does not need to exist: resolve_save_path resolves the folder `/tmp/../etc` and
  // keeps the name, giving a path without a grant.
  for (const std::string& path : {std::string("/etc/passwd"), dir_ + "/other.md", std::string("/tmp/../etc/x")}) {
    auto refused = write_chosen_file(grants_, path, "x");
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error(), "path was not returned by the save dialog: " + path);
  }
  EXPECT_FALSE(fs::exists(dir_ + "/other.md"));
}

TEST(Base64, DecodesStandardPaddedBase64AndRefusesEverythingElse) {
  struct Row {
    std::string_view text;
    std::string_view bytes;
  };
  // The rows cover empty input, both padding lengths, full groups and the digits `+` and `/`:
  // `+/+/` is 62, 63, 62, 63, which packs into fb ff bf. The NUL byte needs its explicit length.
  for (const Row& row : {Row{"", ""}, Row{"AA==", std::string_view("\0", 1)}, Row{"/w==", "\xff"}, Row{"UEs=", "PK"},
                         Row{"UEsD", "PK\x03"}, Row{"UEsDBA==", "PK\x03\x04"}, Row{"+/+/", "\xfb\xff\xbf"}}) {
    auto decoded = decode_base64(row.text);
    ASSERT_TRUE(decoded) << row.text << ": " << decoded.error();
    EXPECT_EQ(*decoded, row.bytes) << row.text;
  }
  struct Refused {
    std::string_view text;
    std::string_view failure;
  };
  // Length is checked first, so `UE`, a newline and `sD` fail there with 5 characters, while `UEs`
  // and a newline make 4, reach the alphabet check and fail at 3. `AB==` ends in the digit 1,
  // whose low four bits 0001 do not fit into the single byte.
  for (const Refused& row : {
           Refused{"UEs", "base64 length is not a multiple of 4"},
           Refused{"UE\nsD", "base64 length is not a multiple of 4"},
           Refused{"UE sD", "base64 length is not a multiple of 4"},
           Refused{"UEs\n", "base64 holds a character outside its alphabet at 3"},
           Refused{"UE-_", "base64 holds a character outside its alphabet at 2"},
           Refused{"U=sD", "base64 holds a character outside its alphabet at 1"},
           Refused{"====", "base64 holds a character outside its alphabet at 0"},
           Refused{"A===", "base64 holds a character outside its alphabet at 1"},
           Refused{"UEt=", "base64 ends with bits that are not zero"},
           Refused{"AB==", "base64 ends with bits that are not zero"},
       }) {
    auto refused = decode_base64(row.text);
    ASSERT_FALSE(refused) << row.text;
    EXPECT_EQ(refused.error(), row.failure) << row.text;
  }
  // The cap counts decoded bytes: 3 MiB of them fit a 3 MiB cap, one more does not.
  const std::size_t cap = std::size_t{3} << 20;
  // 3 MiB divides by three, so the full cap needs no padding: 3145728 / 3 * 4 = 4194304 digits.
  // The extra `AA==` decodes to a single byte.
  EXPECT_TRUE(decode_base64(std::string(cap / 3 * 4, 'A'), cap));
  auto over = decode_base64(std::string(cap / 3 * 4, 'A') + "AA==", cap);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "data is larger than 3 MiB");
}

TEST_F(FileAccessTest, BytesAreWrittenOncePerSaveDialogAnswerAndBadDataKeepsTheGrant) {
  const std::string target = dir_ + "/Translated_report.docx";
  ASSERT_TRUE(grant_chosen_write(grants_, target));
  // Data that does not decode writes nothing and leaves the one write to come.
  auto bad = write_chosen_bytes(grants_, target, "UEsDBA=");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "cannot write " + target + ": base64 length is not a multiple of 4");
  EXPECT_FALSE(fs::exists(target));

  // 12 characters with two `=` give 12 / 4 * 3 - 2 = 7 bytes; that this write succeeds proves the
  // grant outlived the bad call.
  ASSERT_TRUE(write_chosen_bytes(grants_, target, "UEsDBAAA/w=="));
  EXPECT_EQ(read_file(target), std::string("PK\x03\x04\0\0\xff", 7));
  auto again = write_chosen_bytes(grants_, target, "AA==");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "path was not returned by the save dialog: " + target);
  EXPECT_EQ(read_file(target).size(), 7u);
  auto other = write_chosen_bytes(grants_, dir_ + "/other.docx", "AA==");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "path was not returned by the save dialog: " + dir_ + "/other.docx");
}

TEST_F(FileAccessTest, WriteRefusesFoldersDevicesAndMissingFolders) {
  fs::create_directory(dir_ + "/folder");
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::string path;
    std::string failure;
  };
  // resolve_save_path accepts these because they exist; what they are is looked at after the grant
  // is taken. The two system paths are matched by name, before the type.
  const Row table[] = {
      {dir_ + "/folder", "is a folder: " + dir_ + "/folder"},
      {fifo, "is a FIFO: " + fifo},
      {"/dev/null", "system folders are refused: /dev/null"},
      {"/proc/self/comm", "system folders are refused: /proc/self/comm"},
  };
  for (const auto& row : table) {
    ASSERT_TRUE(grant_chosen_write(grants_, row.path)) << row.path;
    auto written = write_chosen_file(grants_, row.path, "x");
    ASSERT_FALSE(written) << row.path;
    EXPECT_EQ(written.error(), row.failure);
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  auto missing = grant_chosen_write(grants_, dir_ + "/no/such/folder.md");
  ASSERT_FALSE(missing);
  // The grant itself fails, and the text names the missing folder rather than the file, since
  // realpath is called on the folder.
  EXPECT_EQ(missing.error(), "cannot resolve " + dir_ + "/no/such: No such file or directory");
}

TEST_F(FileAccessTest, WritingThroughAChosenLinkReplacesTheFileItLeadsTo) {
  const std::string real = file("real.md", "old");
  const std::string link = dir_ + "/link.md";
  fs::create_symlink(real, link);
  ASSERT_TRUE(grant_chosen_write(grants_, link));
  ASSERT_TRUE(write_chosen_file(grants_, link, "new"));
  // The grant holds the resolved target, so the replacement lands on real.md. Replacing the path
  // as given would have turned the link into a plain file and left real.md old.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real), "new");
}

// The program runs with the private umask 077; an export is the user's
// document and gets the mode the user's own umask gives.
TEST_F(FileAccessTest, AnExportGetsTheUsersModeUnderTheProgramsPrivateUmask) {
  // A fixed starting umask makes the expected bits independent of the shell that runs the test.
  // The umask belongs to the whole process, so the old one is kept for the end.
  const mode_t before = ::umask(022);
  const mode_t user_umask = restrict_new_files();
  const std::string target = dir_ + "/Translated_report.md";
  ASSERT_TRUE(grant_chosen_write(grants_, target));
  ASSERT_TRUE(write_chosen_file(grants_, target, "# 译文\n", user_file_mode(user_umask)));
  // 0666 without the bits of 022 is 0644.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));

  // Without the user's mode the program's umask would make it private.
  const std::string unmarked = dir_ + "/unmarked.md";
  ASSERT_TRUE(grant_chosen_write(grants_, unmarked));
  ASSERT_TRUE(write_chosen_file(grants_, unmarked, "x"));
  // 0666 without 077 is 0600: the default mode follows the process's umask for a new file.
  EXPECT_EQ(fs::status(unmarked).permissions(), fs::perms(0600));
  ::umask(before);
}

TEST_F(FileAccessTest, AtomicWriteLeavesNoTemporaryFileAndKeepsTheMode) {
  const std::string path = file("kept.md", "old");
  ::chmod(path.c_str(), 0640);
  // No mode is passed, and the 0640 set above survives: by default the bits of an existing file
  // are carried over to its replacement.
  ASSERT_TRUE(write_file_atomically(path, "new contents"));
  EXPECT_EQ(read_file(path), "new contents");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));

  // With keep_existing off and exact on, the bits asked for hold for a new file and also for an
  // existing one that was opened up to 0644 in between.
  ASSERT_TRUE(write_file_atomically(dir_ + "/private", "key",
                                    AtomicWriteMode{.bits = 0600, .keep_existing = false, .exact = true}));
  EXPECT_EQ(fs::status(dir_ + "/private").permissions(), fs::perms(0600));
  ::chmod((dir_ + "/private").c_str(), 0644);
  ASSERT_TRUE(write_file_atomically(dir_ + "/private", "key2",
                                    AtomicWriteMode{.bits = 0600, .keep_existing = false, .exact = true}));
  EXPECT_EQ(fs::status(dir_ + "/private").permissions(), fs::perms(0600));

  // A leftover is looked for by the mark `.vellumbird-` in its name, and the count of two, for
  // kept.md and private, catches one named otherwise.
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".vellumbird-"), std::string::npos) << entry.path();
    ++entries;
  }
  EXPECT_EQ(entries, 2u);
}

TEST_F(FileAccessTest, FailedAtomicWriteLeavesTheTargetAndNoLeftovers) {
  const std::string path = file("target.md", "original");
  fs::create_directory(dir_ + "/ro");
  const std::string locked = dir_ + "/ro/x.md";
  // Once the folder loses write permission, a user other than root cannot make a temporary file
  // beside the target, though x.md itself stays writable.
  std::ofstream(locked) << "original";
  ::chmod((dir_ + "/ro").c_str(), 0500);
  if (::geteuid() != 0) {  // root writes anywhere
    auto failed = write_file_atomically(locked, "new");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("cannot create a file in " + dir_ + "/ro: Permission denied"));
    EXPECT_EQ(read_file(locked), "original");
  }
  ::chmod((dir_ + "/ro").c_str(), 0700);
  // Renaming over a folder fails after the temporary file was written: it is removed.
  fs::create_directory(dir_ + "/a-folder");
  auto over_folder = write_file_atomically(dir_ + "/a-folder", "x");
  ASSERT_FALSE(over_folder);
  EXPECT_TRUE(over_folder.error().starts_with("cannot replace " + dir_ + "/a-folder"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
  // A temporary file left by the failed rename would make this four.
  EXPECT_EQ(entries, 3u);  // target.md, ro, a-folder
  EXPECT_EQ(read_file(path), "original");
}

}  // namespace
}  // namespace vellumbird
