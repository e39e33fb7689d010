// The program's own folders made private, on real trees in a temporary folder.
#include "host/common/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "host/testing/files.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;

mode_t bits_of(const std::string& path) {
  // lstat reads a link's own mode rather than its target's, and the mask keeps the permission,
  // set-id and sticky bits while dropping the file type.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 07777;  // shows as a mismatch
  return info.st_mode & 07777;
}

void make_file(const std::string& path, mode_t bits) {
  std::ofstream(path) << "x";
  ASSERT_EQ(::chmod(path.c_str(), bits), 0) << path;
}

void make_folder(const std::string& path, mode_t bits) {
  // create_directories answers true only when it made a folder, so a path that already exists
  // fails here. The chmod reaches the last folder alone; parents made on the way keep their
  // default mode.
  ASSERT_TRUE(fs::create_directories(path)) << path;
  ASSERT_EQ(::chmod(path.c_str(), bits), 0) << path;
}

// What an earlier version and the web engine left under the data folder,
// with links that lead out of it.
class PrivateTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_folder(root_, 0755);
    make_file(root_ + "/localstorage.sqlite3", 0644);
    make_file(root_ + "/group-writable", 0664);
    make_file(root_ + "/read-only", 0444);
    make_file(root_ + "/already", 0600);
    make_folder(root_ + "/storage/deep", 0775);
    make_file(root_ + "/storage/deep/cache.bin", 0666);
    make_folder(root_ + "/locked", 0755);
    make_file(root_ + "/locked/inside", 0644);
    // Searchable but not readable: the walk has to set 0700 before it opens this folder, or an
    // ordinary user could not list it and /locked/inside would stay 0644.
    ASSERT_EQ(::chmod((root_ + "/locked").c_str(), 0311), 0);  // not listable by its owner
    make_folder(outside_, 0755);
    make_file(outside_ + "/elsewhere.txt", 0644);
    // One link leads to a file from the top and one to a folder from a level down; a walk that
    // followed either would change modes under outside_, which the test reads afterwards.
    fs::create_symlink(outside_ + "/elsewhere.txt", root_ + "/file-link");
    fs::create_directory_symlink(outside_, root_ + "/storage/folder-link");
    ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0644), 0);
  }

  // temp_ is declared first because both paths are initialised from it. outside_ lies beside
  // root_, so the tree leads to it through the links alone.
  const testing::TempFolder temp_{"vellumbird-private"};
  const std::string root_ = temp_.path() + "/data";
  const std::string outside_ = temp_.path() + "/outside";
};

TEST_F(PrivateTreeTest, TightensFilesAndFoldersAndLeavesLinksAndTheirTargets) {
  auto report = make_tree_private(root_);
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE(report->failures.empty()) << report->failures.front();

  const std::map<std::string, mode_t> expected = {
      {"", 0700},
      {"/localstorage.sqlite3", 0600},
      {"/group-writable", 0600},
      {"/read-only", 0600},
      {"/already", 0600},
      {"/storage", 0700},
      {"/storage/deep", 0700},
      {"/storage/deep/cache.bin", 0600},
      {"/locked", 0700},
      {"/locked/inside", 0600},
      {"/fifo", 0644},  // not a file the program stores; left as it is
  };
  for (const auto& [name, bits] : expected) EXPECT_EQ(bits_of(root_ + name), bits) << std::oct << name;
  // Everything above but "already" and the FIFO.
  EXPECT_EQ(report->tightened, expected.size() - 2);
  EXPECT_EQ(bits_of(outside_), 0755u);
  EXPECT_EQ(bits_of(outside_ + "/elsewhere.txt"), 0644u);

  // A second run finds the wanted bits already set and changes nothing, so the count is of real
  // changes, not of entries visited.
  auto again = make_tree_private(root_);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->tightened, 0u);
  EXPECT_TRUE(again->failures.empty());
}

TEST(PrivateTree, AMissingRootIsNothingToDoAndAFileIsNoRoot) {
  const testing::TempFolder temp{"vellumbird-private"};
  auto missing = make_tree_private(temp.path() + "/never-made");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(missing->tightened, 0u);

  const std::string file = temp.path() + "/plain";
  make_file(file, 0644);
  // O_DIRECTORY makes the open itself fail with ENOTDIR, before any mode is touched.
  auto refused = make_tree_private(file);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot open the folder " + file + ": Not a directory");
  EXPECT_EQ(bits_of(file), 0644u);
}

TEST(PrivateTree, StopsDescendingAtItsDepthAndSaysWhere) {
  const testing::TempFolder temp{"vellumbird-private"};
  std::string path = temp.path() + "/root";
  // Makes 67 nested folders. root is depth 0, so the 64th d is still walked and the 65th is
  // reported; the two below it are not reached, hence a single failure.
  for (int level = 0; level <= 66; ++level) path += "/d";
  ASSERT_TRUE(fs::create_directories(path));
  auto report = make_tree_private(temp.path() + "/root");
  ASSERT_TRUE(report);
  ASSERT_EQ(report->failures.size(), 1u);
  EXPECT_TRUE(report->failures[0].ends_with(": deeper than 64 folders")) << report->failures[0];
}

TEST(PrivateFolder, MakesMissingFoldersPrivateAndTightensAnExistingOne) {
  const testing::TempFolder temp{"vellumbird-private"};
  const std::string folder = temp.path() + "/share/vellumbird";
  ASSERT_TRUE(make_private_folder(folder));
  EXPECT_EQ(bits_of(temp.path() + "/share"), 0700u);
  EXPECT_EQ(bits_of(folder), 0700u);

  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(make_private_folder(folder));
  EXPECT_EQ(bits_of(folder), 0700u);

  const std::string file = temp.path() + "/plain";
  make_file(file, 0644);
  auto refused = make_private_folder(file + "/below");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot make the folder " + file + "/below: Not a directory");
}

// The umask is the process's: each case puts the test's own back.
TEST(NewFiles, ArePrivateAfterTheRestrictionWhileUserFilesKeepTheUsersMode) {
  const testing::TempFolder temp{"vellumbird-private"};
  const mode_t before = ::umask(022);
  EXPECT_EQ(restrict_new_files(), 022u);

  const std::string made = temp.path() + "/made";
  std::ofstream(made) << "x";
  EXPECT_EQ(bits_of(made), 0600u);

  // A user's file: the user's umask applies, not the program's.
  for (const auto& [user_umask, bits] : std::map<mode_t, mode_t>{{022, 0644}, {002, 0664}, {077, 0600}, {0, 0666}}) {
    // The umask in the name is decimal, 022 giving saved-18, so each case writes a new file. The
    // process's umask is still 077 here, which would cut 0666 to 0600 if the requested bits were
    // not set exactly.
    const std::string saved = temp.path() + "/saved-" + std::to_string(user_umask);
    ASSERT_TRUE(write_file_atomically(saved, "text", user_file_mode(user_umask)));
    EXPECT_EQ(bits_of(saved), bits) << std::oct << user_umask;
  }
  // An existing file the user overwrites keeps its own mode.
  const std::string existing = temp.path() + "/existing";
  // 0640 differs from the 0644 that a umask of 022 gives a new file, so a pass shows that the old
  // mode was kept.
  make_file(existing, 0640);
  ASSERT_TRUE(write_file_atomically(existing, "new", user_file_mode(022)));
  EXPECT_EQ(bits_of(existing), 0640u);
  ::umask(before);
}

}  // namespace
}  // namespace vellumbird
