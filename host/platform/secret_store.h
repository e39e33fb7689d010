// Where the API key of the AI service is kept between runs: the Secret
// Service where one answers, otherwise a file readable by the user alone
// (with one warning line in the log). The key itself never appears in a log
// line or a failure text. Thread-safe.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace vellumbird {

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The stored key; nothing when none is stored.
  virtual std::expected<std::optional<std::string>, std::string> read_key() = 0;

  // Stores `key`, or removes the stored one when `key` is nothing. An empty
  // key is stored as empty: the user chose to send no key, which differs
  // from never having set one.
  std::expected<void, std::string> write_key(const std::optional<std::string>& key) {
    if (!key) return remove_key_impl();
    return store_key_impl(*key);
  }

 protected:
  virtual std::expected<void, std::string> store_key_impl(const std::string& key) = 0;
  virtual std::expected<void, std::string> remove_key_impl() = 0;
};

// The platform's store, chosen as it is made (Linux: libsecret, or the file
// "vellumbird/api-key" under $XDG_CONFIG_HOME, ~/.config when unset).
std::unique_ptr<SecretStore> create_secret_store();

}  // namespace vellumbird
