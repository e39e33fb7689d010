// The host's task run time: every command and every background task (a
// streaming completion) runs here, never on the main thread.
//
// Each task gets a worker thread of its own, so a task that waits (for the
// network, for a lock) never holds up another. Commands are user actions, a
// handful a second at most, so a thread per task costs nothing noticeable.
// Thread-safe. The destructor waits for every task still running.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace vellumbird {

// Runs `task` on the calling thread. An exception escaping it is logged (by
// its type only: its text may quote user data) and swallowed, so one failed
// task never ends the thread that runs it.
void run_logging_failure(const std::function<void()>& task);

class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  // Starts `task` on a worker. An exception escaping the task is logged (by
  // its type only: its text may quote user data) and swallowed: one failed
  // task never ends the process. False when no worker could be started; the
  // task is then dropped unrun.
  [[nodiscard]] bool spawn(std::function<void()> task);

  // Blocks until no task is running (tasks spawned by tasks included).
  void wait_idle();

  std::size_t running() const;

 private:
  void finished();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace vellumbird
