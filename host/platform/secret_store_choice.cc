/*
 * Sends each key operation to one of two backing stores, picked by an answer worked out on another
 * thread. Each operation takes the mutex, then calls chosen(), which blocks on the future the
 * first time. When the service is in use, a successful store or removal also clears the file.
 */
#include "host/platform/secret_store_choice.h"

namespace vellumbird {

ChosenSecretStore::ChosenSecretStore(std::function<bool()> service_answers, std::unique_ptr<SecretStore> service,
                                     std::unique_ptr<SecretStore> file, std::string fallback_warning,
                                     std::function<void(std::string_view)> warn)
    : service_(std::move(service)),
      file_(std::move(file)),
      fallback_warning_(std::move(fallback_warning)),
      warn_(std::move(warn)),
      service_answers_(std::async(std::launch::async, [ask = std::move(service_answers), has = service_ != nullptr] {
        return has && ask && ask();
      })) {}

SecretStore& ChosenSecretStore::chosen() {
  if (!use_service_) {
    // get() uses up the future, so the answer is cached in use_service_; callers hold mutex_.
    use_service_ = service_answers_.get();
    if (!*use_service_ && warn_) warn_(fallback_warning_);
  }
  return *use_service_ ? *service_ : *file_;
}

std::expected<std::optional<std::string>, std::string> ChosenSecretStore::read_key() {
  std::lock_guard lock(mutex_);
  SecretStore& store = chosen();
  auto key = store.read_key();
  // An empty stored key counts as found and is returned as it is.
  if (!key || *key || &store == file_.get()) return key;
  // The service holds no key: take over one an earlier run left in the file.
  auto left = file_->read_key();
  if (!left || !*left) return key;
  // The file's copy goes only after the service has stored the key, so a failed move loses
  // nothing.
  if (auto moved = service_->write_key(*left); !moved) return std::unexpected(moved.error());
  if (auto removed = file_->write_key(std::nullopt); !removed) return std::unexpected(removed.error());
  return left;
}

std::expected<void, std::string> ChosenSecretStore::store_key_impl(const std::string& key) {
  std::lock_guard lock(mutex_);
  SecretStore& store = chosen();
  if (auto stored = store.write_key(key); !stored) return stored;
  if (&store != file_.get()) return file_->write_key(std::nullopt);  // no copy left in the clear
  return {};
}

std::expected<void, std::string> ChosenSecretStore::remove_key_impl() {
  std::lock_guard lock(mutex_);
  SecretStore& store = chosen();
  if (auto removed = store.write_key(std::nullopt); !removed) return removed;
  // Otherwise the next read would find the service empty and move the old key back.
  if (&store != file_.get()) return file_->write_key(std::nullopt);
  return {};
}

}  // namespace vellumbird
