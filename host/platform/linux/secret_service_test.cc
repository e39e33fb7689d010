// The API key in a real Secret Service: run by with_keyring.sh inside a
// private session bus with its own gnome-keyring.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "host/platform/secret_store.h"

namespace vellumbird {
namespace {

// Runs the secret store against a live keyring and checks it from outside, with a separate
// libsecret lookup and a look for the key file. The tests share one keyring and one config folder,
// so each removes the key at its end and the other can start from none.
constexpr const char* kKey = "sk-keyring-1b2c3d";

// What the keyring itself holds for the key's schema and attribute.
std::optional<std::string> keyring_item() {
  // The schema name and the attribute must match what the store writes, or the lookup finds
  // nothing.
  static const SecretSchema schema = {
      "app.vellumbird.ApiKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(&schema, nullptr, &error, "purpose", "ai-service", nullptr);
  // A failed lookup also returns null, so it ends as nullopt like a missing item.
  if (error) g_error_free(error);
  if (!value) return std::nullopt;
  std::string text(value);
  secret_password_free(value);
  return text;
}

class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "run through with_keyring.sh";
  }
  // XDG_CONFIG_HOME must be set: a std::string cannot be built from null.
  std::string key_file() const { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/vellumbird/api-key"; }
};

TEST_F(SecretServiceTest, KeepsTheKeyInTheKeyringAndNeverInAFile) {
  auto store = create_secret_store();
  ::testing::internal::CaptureStderr();
  // A missing key is a success holding nullopt, not an error.
  auto none = store->read_key();
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, std::nullopt);

  ASSERT_TRUE(store->write_key(std::string(kKey)));
  EXPECT_EQ(keyring_item(), kKey);
  auto read = store->read_key();
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, kKey);
  EXPECT_FALSE(std::filesystem::exists(key_file()));

  // A second store (a later run) finds it; removing it empties the keyring.
  auto later = create_secret_store();
  EXPECT_EQ(*later->read_key(), kKey);
  ASSERT_TRUE(later->write_key(std::nullopt));
  EXPECT_EQ(keyring_item(), std::nullopt);
  // The first store sees the removal made through the second, so it cannot be answering from a
  // remembered key.
  EXPECT_EQ(*store->read_key(), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // no fallback warning
}

TEST_F(SecretServiceTest, TakesOverAKeyAnEarlierRunLeftInTheFile) {
  std::filesystem::create_directories(std::filesystem::path(key_file()).parent_path());
  {
    std::FILE* f = std::fopen(key_file().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("sk-from-file", f);
    std::fclose(f);
  }
  auto store = create_secret_store();
  // Reading is what moves the key: the file's text is returned, is then in the keyring, and the
  // file is gone.
  auto read = store->read_key();
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, "sk-from-file");
  EXPECT_EQ(keyring_item(), "sk-from-file");
  EXPECT_FALSE(std::filesystem::exists(key_file()));
  ASSERT_TRUE(store->write_key(std::nullopt));
}

}  // namespace
}  // namespace vellumbird
