/*
 * Keeps a table from request id to abort handle, used only under the mutex. start() enters a
 * handle and spawns the task, whose end takes the entry out through release(); the stopping calls
 * remove entries first and abort them after unlocking. Table and task share ownership of a handle,
 * so either may let go first.
 */
#include "host/ai/completion_pool.h"

namespace vellumbird::ai {

std::expected<void, std::string> check_request_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxRequestIdLength)
    return std::unexpected("a request id has 1 to " + std::to_string(kMaxRequestIdLength) + " characters");
  for (const char c : id) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == ':' || c == '-';
    if (!allowed) return std::unexpected("a request id holds only letters, digits and . _ : -");
  }
  return {};
}

std::expected<void, std::string> CompletionPool::start(TaskRunner& runner, std::string id, Completion completion) {
  if (auto valid = check_request_id(id); !valid) return valid;
  std::lock_guard guard(mutex_);
  if (closed_) return std::unexpected("the host is closing; no request starts");
  // Tested before the bound, so repeating a running id on a full pool is reported as a duplicate.
  if (running_.contains(id)) return std::unexpected("request " + id + " is running already");
  if (running_.size() >= kMaxPooledRequests)
    return std::unexpected("at most " + std::to_string(kMaxPooledRequests) + " requests run at once");
  auto handle = std::make_shared<AbortSignal>();
  running_.emplace(id, handle);
  // The lock is still held here, so a completion that ends at once waits in release() until
  // start() is done. The task must therefore not run on the calling thread, which would lock the
  // mutex twice. `id` is copied because the failure path below still needs it.
  const bool started = runner.spawn([this, id, handle, completion = std::move(completion)] {
    // The entry goes however the body ends, so a failed body frees its place.
    struct Finish {
      CompletionPool& pool;
      const std::string& id;
      const std::shared_ptr<AbortSignal>& handle;
      ~Finish() { pool.release(id, *handle); }
    } finish{*this, id, handle};
    completion(*handle);
  });
  if (!started) {
    running_.erase(id);
    return std::unexpected("no worker thread could be started");
  }
  return {};
}

// Handles are aborted outside the lock: abort() waits for an event being
// emitted, and the completion emitting it may be releasing its place.
bool CompletionPool::stop(std::string_view id) {
  std::shared_ptr<AbortSignal> handle;
  {
    std::lock_guard guard(mutex_);
    const auto entry = running_.find(id);
    if (entry == running_.end()) return false;
    // Taking the pointer out keeps the handle alive once its entry is erased.
    handle = std::move(entry->second);
    running_.erase(entry);
  }
  handle->abort();  // waits for an event being emitted; none follows
  return true;
}

std::size_t CompletionPool::stop_all() {
  decltype(running_) stopped;
  {
    std::lock_guard guard(mutex_);
    stopped.swap(running_);
  }
  for (auto& [id, handle] : stopped) handle->abort();
  return stopped.size();
}

void CompletionPool::close() {
  decltype(running_) stopped;
  {
    std::lock_guard guard(mutex_);
    // Set under the same lock as the swap, so no start can slip in between and escape the abort.
    closed_ = true;
    stopped.swap(running_);
  }
  for (auto& [id, handle] : stopped) handle->abort();
}

std::size_t CompletionPool::running() const {
  std::lock_guard guard(mutex_);
  return running_.size();
}

void CompletionPool::release(std::string_view id, const AbortSignal& own) {
  std::lock_guard guard(mutex_);
  // The handle's address tells two completions with one id apart. If "a" is stopped and started
  // again, the old task finds the new handle under "a" and leaves it. A second release by the same
  // task likewise does nothing.
  if (const auto entry = running_.find(id); entry != running_.end() && entry->second.get() == &own)
    running_.erase(entry);
}

}  // namespace vellumbird::ai
