/*
 * Runs each task on a detached thread and tracks them by a count under the mutex. spawn raises the
 * count before starting the thread, so wait_idle cannot miss a task; finished lowers it, also when
 * no thread could start.
 */
#include "host/runtime/task_runner.h"

#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <typeinfo>

#include "host/common/console.h"

namespace vellumbird {

TaskRunner::~TaskRunner() { wait_idle(); }

void run_logging_failure(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    console::err_line(std::string("task failed: ") + typeid(e).name());
  } catch (...) {
    console::err_line("task failed");
  }
}

bool TaskRunner::spawn(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    ++running_;
  }
  try {
    std::thread([this, task = std::move(task)]() mutable {
      run_logging_failure(task);
      task = nullptr;  // release what the task captured before reporting idle
      finished();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    finished();
    return false;
  }
}

void TaskRunner::finished() {
  std::lock_guard guard(mutex_);
  // Notifying under the lock keeps a waiting destructor from destroying idle_ before notify_all
  // returns.
  if (--running_ == 0) idle_.notify_all();
}

void TaskRunner::wait_idle() {
  std::unique_lock guard(mutex_);
  idle_.wait(guard, [this] { return running_ == 0; });
}

std::size_t TaskRunner::running() const {
  std::lock_guard guard(mutex_);
  return running_;
}

}  // namespace vellumbird
