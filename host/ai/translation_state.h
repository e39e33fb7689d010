// `TranslationState`: the completion slot shared by `stream_ai_completion`,
// `stop_ai_completion` and the completion task.
//
// The slot is empty or holds the abort handle of the one running completion.
// Invariant: at most one completion runs, and while it runs the slot holds
// its handle, so a stop or a new start always reaches it. Two rules keep it
// when calls overlap:
//  - a start holds the slot's lock from taking the old handle out (and
//    aborting it) until the new handle is stored, so two starts cannot both
//    run with only one of them in the slot;
//  - a task that ends empties the slot only when it still holds its own
//    handle, never a newer task's.
// The lock is held only for those moments, never across a network wait.
// Thread-safe. The state must outlive every task it started (the host keeps
// it for the life of the process and waits for its task runner first).
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "host/ai/abort_signal.h"
#include "host/runtime/task_runner.h"

namespace vellumbird::ai {

class TranslationState {
 public:
  // The completion's body; runs on a task of its own and watches `abort`.
  using Completion = std::function<void(AbortSignal& abort)>;

  TranslationState() = default;
  TranslationState(const TranslationState&) = delete;
  TranslationState& operator=(const TranslationState&) = delete;

  // Aborts the running completion without a word, starts `completion` on
  // `runner` and records it in the slot. After close(), starts nothing.
  // False when no worker could be started (the slot is then empty).
  bool start(TaskRunner& runner, Completion completion);

  // Aborts the running completion and empties the slot; true when the slot
  // held one (even one that had already emitted its last event).
  bool stop();

  // The host is ending: aborts the running completion and refuses later
  // starts, so waiting for the task runner cannot hang on a stream.
  void close();

  // True while the slot holds a completion.
  bool busy() const;

 private:
  void finish(const std::shared_ptr<AbortSignal>& own);

  mutable std::mutex mutex_;
  std::shared_ptr<AbortSignal> slot_;
  bool closed_ = false;
};

}  // namespace vellumbird::ai
