// `CompletionPool`: completions that run side by side, each under a request
// id the page chose, for services that answer several requests at once. It
// stands beside the completion slot (translation_state.h), which keeps its
// one-at-a-time rule; the two never touch each other's completions.
//
// Invariants:
//  - at most kMaxPooledRequests completions run; a start beyond that is
//    refused with a clear failure, and so is an id already running;
//  - while a completion runs the pool holds its abort handle under its id,
//    so stop(id) and stop_all() always reach it;
//  - a completion that ends removes only its own entry, never that of a
//    later completion started under the same id;
//  - a completion gives its place up before it sends its last event
//    (release()), so a start that answers that event finds the place free.
// The lock is held only to change the table, never across a network wait,
// and never while an abort handle is taken: a completion releases its place
// from inside its handle's unless_aborted(), which stop() waits for.
// Thread-safe. The pool must outlive every task it started (the host keeps
// it for the life of the process and closes it before waiting for its tasks).
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/ai/abort_signal.h"
#include "host/runtime/task_runner.h"

namespace vellumbird::ai {

// A bound on the requests in flight: beyond it a local engine only queues
// them, and each one holds a connection and a worker thread here.
inline constexpr std::size_t kMaxPooledRequests = 8;

// Request ids: 1 to 64 characters of [A-Za-z0-9._:-], so an id can be
// compared and logged as it is.
inline constexpr std::size_t kMaxRequestIdLength = 64;
std::expected<void, std::string> check_request_id(std::string_view id);

class CompletionPool {
 public:
  using Completion = std::function<void(AbortSignal& abort)>;

  CompletionPool() = default;
  CompletionPool(const CompletionPool&) = delete;
  CompletionPool& operator=(const CompletionPool&) = delete;

  // Starts `completion` on `runner` under `id`. Fails, starting nothing,
  // when the id is malformed or running already, when kMaxPooledRequests run,
  // when the pool is closed, or when no worker could be started.
  std::expected<void, std::string> start(TaskRunner& runner, std::string id, Completion completion);

  // Aborts the completion running under `id`; false when none does.
  bool stop(std::string_view id);

  // Aborts every running completion; how many there were.
  std::size_t stop_all();

  // The host is ending: aborts everything and refuses later starts.
  void close();

  std::size_t running() const;

  // The completion under `id` whose abort handle is `own` gives its place up;
  // nothing when the place is another completion's already.
  void release(std::string_view id, const AbortSignal& own);

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<AbortSignal>, std::less<>> running_;
  bool closed_ = false;
};

}  // namespace vellumbird::ai
