// The API key in a file readable by the user alone: the fallback where no
// Secret Service answers. The file holds the key's text and nothing else; it
// is written atomically with mode 0600 inside a folder made with mode 0700.
// Thread-safe (writes replace the file whole; a reader sees one key or the
// other).
#pragma once

#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "host/platform/secret_store.h"

namespace vellumbird {

inline constexpr std::size_t kMaxKeyBytes = 64 * 1024;

// The folder of the key file: $XDG_CONFIG_HOME/vellumbird when that is an
// absolute path, else $HOME/.config/vellumbird; nothing when neither is set.
// Pure: the caller passes the two variables.
std::optional<std::string> key_file_folder(const char* xdg_config_home, const char* home);

class KeyFileStore final : public SecretStore {
 public:
  explicit KeyFileStore(std::string folder) : folder_(std::move(folder)), path_(folder_ + "/api-key") {}

  std::expected<std::optional<std::string>, std::string> read_key() override;
  const std::string& path() const { return path_; }

 protected:
  std::expected<void, std::string> store_key_impl(const std::string& key) override;
  std::expected<void, std::string> remove_key_impl() override;

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace vellumbird
