// The choice between the Secret Service and the key file, made once: the
// question whether the service answers is asked on a thread of its own as
// soon as the store is made (a bus and a keyring may take a while to start),
// and its answer is awaited at the first use of the key.
//
// Where the Secret Service answers it keeps the key; a key left in the file by
// an earlier run without one is moved into it on the first read that finds
// the service empty, and the file is removed. Where no Secret Service answers
// the file keeps the key, and one warning line goes to the log then (never
// the key). Thread-safe.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/platform/secret_store.h"

namespace vellumbird {

class ChosenSecretStore final : public SecretStore {
 public:
  // `service_answers` is asked once, at once, on a thread of its own; `warn`
  // writes one log line. The destructor waits for that question's answer.
  ChosenSecretStore(std::function<bool()> service_answers, std::unique_ptr<SecretStore> service,
                    std::unique_ptr<SecretStore> file, std::string fallback_warning,
                    std::function<void(std::string_view)> warn);

  std::expected<std::optional<std::string>, std::string> read_key() override;

 protected:
  std::expected<void, std::string> store_key_impl(const std::string& key) override;
  std::expected<void, std::string> remove_key_impl() override;

 private:
  // The store in use; decided on the first call.
  SecretStore& chosen();

  std::unique_ptr<SecretStore> service_;
  std::unique_ptr<SecretStore> file_;
  std::string fallback_warning_;
  std::function<void(std::string_view)> warn_;
  std::mutex mutex_;  // held for each whole call: reads and writes of the key take turns
  std::optional<bool> use_service_;
  std::future<bool> service_answers_;  // last: the question ends before the members go
};

}  // namespace vellumbird
