// Calls from worker threads to the main thread that a shutdown can end.
//
// Facilities run on workers, and the window and the dialogs live on the main
// thread: a facility posts its work there (post_to_main) and waits for the
// result. When the main loop stops, posted work may never run; close() then
// ends every wait (the callers get a failure text) and makes later calls fail
// at once, so no worker waits for a loop that is gone. Work that runs on the
// main thread after close() is skipped.
//
// run() and await(): any thread but the main one (there they fail rather
// than wait for themselves). close(): the main thread. The object may go
// away while posted work is still queued; that work then does nothing.
#pragma once

#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "host/platform/main_thread.h"

namespace vellumbird {

inline constexpr const char* kMainClosedText = "the application is closing";

class MainCalls {
 public:
  MainCalls() = default;
  MainCalls(const MainCalls&) = delete;
  MainCalls& operator=(const MainCalls&) = delete;
  ~MainCalls() { close(); }

  // Runs `start` on the main thread with a `done` to call there, now or
  // later, with the result; waits for the first `done`.
  template <class R>
  std::expected<R, std::string> await(std::function<void(std::function<void(R)> done)> start) {
    if (on_main_thread()) return std::unexpected(std::string("cannot wait for the main thread on the main thread"));
    auto core = core_;
    auto slot = std::make_shared<std::optional<R>>();
    {
      std::lock_guard lock(core->mutex);
      if (core->closed) return std::unexpected(std::string(kMainClosedText));
    }
    post_to_main([core, slot, start = std::move(start)] {
      {
        std::lock_guard lock(core->mutex);
        if (core->closed) return;
      }
      start([core, slot](R value) {
        std::lock_guard lock(core->mutex);
        if (!slot->has_value()) slot->emplace(std::move(value));
        core->changed.notify_all();
      });
    });
    std::unique_lock lock(core->mutex);
    core->changed.wait(lock, [&] { return slot->has_value() || core->closed; });
    if (!slot->has_value()) return std::unexpected(std::string(kMainClosedText));
    return std::move(**slot);
  }

  // Runs `work` on the main thread and waits for its result (void becomes
  // std::monostate).
  template <class F>
  auto run(F work) {
    using Result = std::invoke_result_t<F&>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    return await<Value>([work = std::move(work)](std::function<void(Value)> done) mutable {
      if constexpr (std::is_void_v<Result>) {
        work();
        done(std::monostate{});
      } else {
        done(work());
      }
    });
  }

  void close() {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    core_->changed.notify_all();
  }

 private:
  struct Core {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
  };
  std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace vellumbird
