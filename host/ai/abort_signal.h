// The abort of one running completion, shared by the task and whoever holds
// its handle in the completion slot.
//
// abort() is final. It waits for an action started through unless_aborted()
// to finish, so once abort() has returned no such action begins: the task
// emits its events through unless_aborted(), which is what makes "no event
// after the abort" hold. It also wakes the transfer waiting in curl (through
// the attached waker), so an abort ends a wait for the network at once.
// Thread-safe.
#pragma once

#include <functional>
#include <mutex>

namespace vellumbird::ai {

class AbortSignal {
 public:
  // Requests the abort; idempotent.
  void abort() {
    std::lock_guard guard(mutex_);
    aborted_ = true;
    if (waker_) waker_();
  }

  bool aborted() const {
    std::lock_guard guard(mutex_);
    return aborted_;
  }

  // Runs `action` unless the abort has been requested; true when it ran.
  // `action` must not call back into this signal.
  template <class Action>
  bool unless_aborted(Action&& action) {
    std::lock_guard guard(mutex_);
    if (aborted_) return false;
    action();
    return true;
  }

  // Sets (or, with an empty function, removes) what abort() calls to wake
  // the waiting transfer. Returns false, attaching nothing, when the abort
  // was already requested. The waker must stay callable until removed.
  bool attach_waker(std::function<void()> wake) {
    std::lock_guard guard(mutex_);
    if (wake && aborted_) return false;
    waker_ = std::move(wake);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  bool aborted_ = false;
  std::function<void()> waker_;
};

}  // namespace vellumbird::ai
