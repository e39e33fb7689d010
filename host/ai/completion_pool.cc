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
  if (running_.contains(id)) return std::unexpected("request " + id + " is running already");
  if (running_.size() >= kMaxPooledRequests)
    return std::unexpected("at most " + std::to_string(kMaxPooledRequests) + " requests run at once");
  auto handle = std::make_shared<AbortSignal>();
  running_.emplace(id, handle);
  const bool started = runner.spawn([this, id, handle, completion = std::move(completion)] {
    // The entry goes however the body ends, so a failed body frees its place.
    struct Finish {
      CompletionPool& pool;
      const std::string& id;
      const std::shared_ptr<AbortSignal>& handle;
      ~Finish() { pool.finish(id, handle); }
    } finish{*this, id, handle};
    completion(*handle);
  });
  if (!started) {
    running_.erase(id);
    return std::unexpected("no worker thread could be started");
  }
  return {};
}

bool CompletionPool::stop(std::string_view id) {
  std::lock_guard guard(mutex_);
  const auto entry = running_.find(id);
  if (entry == running_.end()) return false;
  entry->second->abort();  // waits for an event being emitted; none follows
  running_.erase(entry);
  return true;
}

std::size_t CompletionPool::stop_all() {
  std::lock_guard guard(mutex_);
  const std::size_t count = running_.size();
  for (auto& [id, handle] : running_) handle->abort();
  running_.clear();
  return count;
}

void CompletionPool::close() {
  std::lock_guard guard(mutex_);
  closed_ = true;
  for (auto& [id, handle] : running_) handle->abort();
  running_.clear();
}

std::size_t CompletionPool::running() const {
  std::lock_guard guard(mutex_);
  return running_.size();
}

void CompletionPool::finish(const std::string& id, const std::shared_ptr<AbortSignal>& own) {
  std::lock_guard guard(mutex_);
  if (const auto entry = running_.find(id); entry != running_.end() && entry->second == own) running_.erase(entry);
}

}  // namespace vellumbird::ai
