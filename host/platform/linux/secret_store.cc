// The API key in the Secret Service through libsecret, with the key file as
// the fallback where no Secret Service answers (host/facilities/
// secret_store_choice.h).
#include "host/platform/secret_store.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>

#include "host/common/console.h"
#include "host/common/glib_error.h"
#include "host/platform/key_file_store.h"
#include "host/platform/linux/gobject_ptr.h"
#include "host/platform/secret_store_choice.h"

namespace vellumbird {
namespace {

using namespace std::chrono_literals;

// How long the service may take to answer at all, and to finish an
// operation (which may wait for the user at an unlock prompt).
constexpr auto kProbeLimit = 5s;
constexpr auto kOperationLimit = 120s;

// The schema of the key: its name and one attribute.
const SecretSchema* key_schema() {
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
  return &schema;
}
constexpr const char* kPurpose = "ai-service";

// A cancellable that cancels itself when `limit` passes first: a service
// that hangs (a prompt nobody answers) ends the call instead of a worker.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), timer_([this, limit](std::stop_token stop) {
          std::unique_lock lock(mutex_);
          woken_.wait_for(lock, stop, limit, [&stop] { return stop.stop_requested(); });
          if (!stop.stop_requested()) g_cancellable_cancel(cancellable_.get());
        }) {}
  GCancellable* get() const { return cancellable_.get(); }
  bool passed() const { return g_cancellable_is_cancelled(cancellable_.get()); }

 private:
  GObjectPtr<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable_any woken_;
  std::jthread timer_;  // last: stopped and joined before the members it uses go
};

std::string service_failure(GError*& error, const Deadline& deadline, std::string_view what) {
  if (deadline.passed()) {
    g_clear_error(&error);
    return std::string(what) + ": the Secret Service did not answer in time";
  }
  return take_error_text(error, what);
}

struct PasswordFree {
  void operator()(gchar* password) const { secret_password_free(password); }
};

class LibsecretStore final : public SecretStore {
 public:
  std::expected<std::optional<std::string>, std::string> read_key() override {
    Deadline deadline(kOperationLimit);
    GError* error = nullptr;
    std::unique_ptr<gchar, PasswordFree> key(
        secret_password_lookup_sync(key_schema(), deadline.get(), &error, "purpose", kPurpose, nullptr));
    if (error)
      return std::unexpected(service_failure(error, deadline, "cannot read the API key from the Secret Service"));
    if (!key) return std::nullopt;
    return std::string(key.get());
  }

 protected:
  std::expected<void, std::string> store_key_impl(const std::string& key) override {
    Deadline deadline(kOperationLimit);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, "Vellumbird API key", key.c_str(),
                                   deadline.get(), &error, "purpose", kPurpose, nullptr);
    if (!stored)
      return std::unexpected(service_failure(error, deadline, "cannot store the API key in the Secret Service"));
    return {};
  }

  std::expected<void, std::string> remove_key_impl() override {
    Deadline deadline(kOperationLimit);
    GError* error = nullptr;
    secret_password_clear_sync(key_schema(), deadline.get(), &error, "purpose", kPurpose, nullptr);
    if (error)
      return std::unexpected(service_failure(error, deadline, "cannot remove the API key from the Secret Service"));
    return {};
  }
};

// Whether a Secret Service answers on the session bus: opening a session
// with it starts one that the bus can activate.
bool secret_service_answers() {
  Deadline deadline(kProbeLimit);
  GError* error = nullptr;
  GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.get(), &error));
  g_clear_error(&error);
  return service != nullptr;
}

}  // namespace

std::unique_ptr<SecretStore> create_secret_store() {
  const auto folder = key_file_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  const std::string file_folder = folder.value_or(std::string(g_get_user_config_dir()) + "/vellumbird");
  auto file = std::make_unique<KeyFileStore>(file_folder);
  std::string warning = "secret store: no Secret Service answers; the API key is kept in " + file->path() +
                        ", readable by this user alone";
  return std::make_unique<ChosenSecretStore>(secret_service_answers, std::make_unique<LibsecretStore>(),
                                             std::move(file), std::move(warning), console::err_line);
}

}  // namespace vellumbird
