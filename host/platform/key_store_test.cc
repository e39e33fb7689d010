// The API key: the key file for real in a temporary configuration folder,
// the choice between the Secret Service and the file, and the platform's
// store where no Secret Service answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/platform/key_file_store.h"
#include "host/platform/secret_store.h"
#include "host/platform/secret_store_choice.h"
#include "host/testing/files.h"

namespace vellumbird {
namespace {

namespace fs = std::filesystem;
// A recognisable value, so that error texts and logs can be searched for it.
constexpr const char* kKey = "sk-test-4f9a1c7e";

using testing::read_file;
using testing::TempFolder;

TEST(KeyFileFolder, FollowsTheXdgRules) {
  EXPECT_EQ(key_file_folder("/cfg", "/home/u"), "/cfg/vellumbird");
  EXPECT_EQ(key_file_folder("relative/cfg", "/home/u"), "/home/u/.config/vellumbird");
  // Set but empty is treated like unset.
  EXPECT_EQ(key_file_folder("", "/home/u"), "/home/u/.config/vellumbird");
  EXPECT_EQ(key_file_folder(nullptr, "/home/u"), "/home/u/.config/vellumbird");
  EXPECT_EQ(key_file_folder(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(key_file_folder(nullptr, "relative"), std::nullopt);
}

TEST(KeyFileStore, KeepsTheKeyInAPrivateFile) {
  TempFolder config;
  // Neither level exists yet, so the first write has to create both, and both are checked for mode
  // 0700 below.
  const std::string folder = config.path() + "/nested/vellumbird";
  KeyFileStore store(folder);
  // The folder is missing as well as the file; that still reads as no key, not as a failure.
  auto none = store.read_key();
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);

  ASSERT_TRUE(store.write_key(std::string(kKey)));
  EXPECT_EQ(read_file(folder + "/api-key"), kKey);
  EXPECT_EQ(fs::status(folder + "/api-key").permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(config.path() + "/nested").permissions(), fs::perms(0700));
  auto read = store.read_key();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, kKey);

  // A key with every kind of character comes back byte for byte.
  const std::string odd = "  spaced key\twith \"quotes\", 中文 and a line\nfeed ";
  ASSERT_TRUE(store.write_key(odd));
  // The spaces at both ends and the line feed would expose any trimming on the way in or out.
  EXPECT_EQ(*store.read_key(), odd);

  // The empty key is kept as empty; nothing removes the key.
  ASSERT_TRUE(store.write_key(std::string()));
  // An empty file and a missing one must stay apart: the first gives an empty string, the second
  // nullopt.
  EXPECT_EQ(*store.read_key(), std::optional<std::string>(""));
  ASSERT_TRUE(store.write_key(std::string(kKey)));
  ASSERT_TRUE(store.write_key(std::nullopt));
  EXPECT_FALSE(fs::exists(folder + "/api-key"));
  EXPECT_TRUE(store.write_key(std::nullopt));  // removing nothing is no failure
}

TEST(KeyFileStore, TightensAFileOthersCouldRead) {
  TempFolder config;
  KeyFileStore store(config.path());
  // The temporary stream closes at the end of this statement, so the file exists with its text
  // before its mode is changed.
  std::ofstream(config.path() + "/api-key") << "old";
  ::chmod((config.path() + "/api-key").c_str(), 0644);
  ASSERT_TRUE(store.write_key(std::string(kKey)));
  EXPECT_EQ(fs::status(config.path() + "/api-key").permissions(), fs::perms(0600));
}

TEST(KeyFileStore, RefusesWhatIsNoKeyFileAndNeverNamesTheKey) {
  TempFolder config;
  KeyFileStore store(config.path());
  // A folder can be opened read-only, so it is the file-type check after the open that refuses it.
  fs::create_directory(config.path() + "/api-key");
  auto folder = store.read_key();
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "the key file is not a regular file: " + config.path() + "/api-key");
  // A file cannot take the place of a folder, so the write fails too, and its message must not
  // quote the key.
  auto write = store.write_key(std::string(kKey));
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error().find(kKey), std::string::npos);
  fs::remove(config.path() + "/api-key");

  fs::create_symlink("/etc/hostname", config.path() + "/api-key");
  EXPECT_FALSE(store.read_key());  // a link is not followed

  fs::remove(config.path() + "/api-key");
  // One byte over the limit, the smallest size that is refused.
  std::ofstream(config.path() + "/api-key") << std::string(kMaxKeyBytes + 1, 'k');
  auto big = store.read_key();
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "the key file is larger than 64 KiB: " + config.path() + "/api-key");
}

// A Secret Service kept in memory, for the choice between the two stores.
class MemoryStore final : public SecretStore {
 public:
  std::expected<std::optional<std::string>, std::string> read_key() override { return key; }
  std::optional<std::string> key;
  // Counts stores and removals alike, so zero shows that nothing tried to change the service.
  int writes = 0;

 protected:
  std::expected<void, std::string> store_key_impl(const std::string& k) override {
    ++writes;
    key = k;
    return {};
  }
  std::expected<void, std::string> remove_key_impl() override {
    ++writes;
    key.reset();
    return {};
  }
};

// Puts a ChosenSecretStore over a MemoryStore and a key file in a temporary folder, with a probe
// whose answer the test fixes. Its callbacks capture this, so a Choice has to stay where it was
// built.
struct Choice {
  TempFolder config;
  // Not owned: the store holds the MemoryStore, and this is valid only while the store lives.
  MemoryStore* service = nullptr;
  int probes = 0;
  std::vector<std::string> log;
  // Declared last and so destroyed first, while the log, the counter and the folder its parts use
  // still exist.
  std::unique_ptr<ChosenSecretStore> store;

  explicit Choice(bool answers) {
    auto memory = std::make_unique<MemoryStore>();
    // Taken before the move below, which leaves memory null.
    service = memory.get();
    store = std::make_unique<ChosenSecretStore>(
        [this, answers] {
          ++probes;
          return answers;
        },
        std::move(memory), std::make_unique<KeyFileStore>(config.path()), "no Secret Service; key in a file",
        [this](std::string_view line) { log.emplace_back(line); });
  }
  std::string file() const { return config.path() + "/api-key"; }
};

TEST(SecretStoreChoice, UsesTheServiceWhereItAnswersAndLeavesNoFile) {
  Choice c(true);
  ASSERT_TRUE(c.store->write_key(std::string(kKey)));
  EXPECT_EQ(c.service->key, kKey);
  EXPECT_FALSE(fs::exists(c.file()));
  EXPECT_EQ(*c.store->read_key(), kKey);
  ASSERT_TRUE(c.store->write_key(std::nullopt));
  EXPECT_EQ(c.service->key, std::nullopt);
  // The write, the read and the removal together cost one probe, so the answer is kept.
  EXPECT_EQ(c.probes, 1);  // asked once
  EXPECT_TRUE(c.log.empty());
}

TEST(SecretStoreChoice, FallsBackToTheFileWithOneWarning) {
  Choice c(false);
  ASSERT_TRUE(c.store->write_key(std::string(kKey)));
  EXPECT_EQ(read_file(c.file()), kKey);
  // The key did not go to the service first and then to the file; the service was left alone.
  EXPECT_EQ(c.service->writes, 0);
  EXPECT_EQ(*c.store->read_key(), kKey);
  ASSERT_TRUE(c.store->write_key(std::string("other")));
  EXPECT_EQ(c.probes, 1);
  // Two writes and a read leave a single line, so the warning is not repeated for each call.
  EXPECT_EQ(c.log, std::vector<std::string>{"no Secret Service; key in a file"});
}

TEST(SecretStoreChoice, MovesAKeyLeftInTheFileIntoTheService) {
  Choice c(true);
  // A second KeyFileStore on the same folder plants the key without the chosen store taking part.
  ASSERT_TRUE(KeyFileStore(c.config.path()).write_key(std::string(kKey)));  // an earlier run without a service
  // The read itself does the move: it returns the key, and afterwards the service holds it and the
  // file is gone.
  EXPECT_EQ(*c.store->read_key(), kKey);
  EXPECT_EQ(c.service->key, kKey);
  EXPECT_FALSE(fs::exists(c.file()));
  // A key already in the service wins over a stale file.
  ASSERT_TRUE(KeyFileStore(c.config.path()).write_key(std::string("stale")));
  EXPECT_EQ(*c.store->read_key(), kKey);
}

// The platform's store where no Secret Service can answer: the session bus
// address leads nowhere, so the key goes to $XDG_CONFIG_HOME/vellumbird.
TEST(PlatformSecretStore, FallsBackToTheConfigFolderWithoutASecretService) {
  // The environment is set before the store is created, so the store finds these values whether it
  // reads them at once or on first use. They stay set for the rest of the process.
  TempFolder config;
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + config.path() + "/no-bus").c_str(), 1);
  auto store = create_secret_store();

  ::testing::internal::CaptureStderr();
  // Standard error is captured around all three calls, to show how many warnings they give
  // together.
  ASSERT_TRUE(store->write_key(std::string(kKey)));
  auto read = store->read_key();
  ASSERT_TRUE(store->write_key(std::string(kKey) + "2"));
  const std::string log = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, kKey);
  const std::string file = config.path() + "/vellumbird/api-key";
  EXPECT_EQ(read_file(file), std::string(kKey) + "2");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  // The whole captured text is compared, so a second warning or any other output would fail here.
  EXPECT_EQ(log, "secret store: no Secret Service answers; the API key is kept in " + file +
                     ", readable by this user alone\n");
  EXPECT_EQ(log.find(kKey), std::string::npos);
}

}  // namespace
}  // namespace vellumbird
