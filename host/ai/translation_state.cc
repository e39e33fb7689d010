/*
 * Runs one completion at a time, replacing or aborting it through a shared handle. The slot and
 * the task each own the `AbortSignal`, so it stays alive for a body still running after the slot
 * is emptied.
 */
#include "host/ai/translation_state.h"

namespace vellumbird::ai {
namespace {

// Runs `done` when the task's body ends, by return or by exception.
template <class Done>
class OnExit {
 public:
  explicit OnExit(Done done) : done_(std::move(done)) {}
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;
  ~OnExit() { done_(); }

 private:
  Done done_;
};

}  // namespace

bool TranslationState::start(TaskRunner& runner, Completion completion) {
  std::lock_guard guard(mutex_);
  if (slot_) {
    slot_->abort();  // waits for an event being emitted; none follows
    slot_.reset();
  }
  // True although nothing starts: false is kept for a worker that could not be started.
  if (closed_) return true;
  auto handle = std::make_shared<AbortSignal>();
  slot_ = handle;
  // `finish` needs the mutex held here, so a task that ends at once waits until `start` has
  // returned.
  const bool started = runner.spawn([this, handle, completion = std::move(completion)] {
    OnExit empty_slot([&] { finish(handle); });
    completion(*handle);
  });
  if (!started) slot_.reset();
  return started;
}

bool TranslationState::stop() {
  std::lock_guard guard(mutex_);
  if (!slot_) return false;
  slot_->abort();
  slot_.reset();
  return true;
}

void TranslationState::close() {
  std::lock_guard guard(mutex_);
  closed_ = true;
  if (slot_) slot_->abort();
  slot_.reset();
}

bool TranslationState::busy() const {
  std::lock_guard guard(mutex_);
  return slot_ != nullptr;
}

void TranslationState::finish(const std::shared_ptr<AbortSignal>& own) {
  std::lock_guard guard(mutex_);
  if (slot_ == own) slot_.reset();
}

}  // namespace vellumbird::ai
