#include "host/runtime/task_runner.h"

#include <exception>
#include <string>
#include <thread>

#include "host/common/console.h"

namespace vellumbird {

TaskRunner::~TaskRunner() { wait_idle(); }

void TaskRunner::spawn(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    ++running_;
  }
  std::thread([this, task = std::move(task)]() mutable {
    try {
      task();
    } catch (const std::exception& e) {
      console::err_line(std::string("task failed: ") + e.what());
    } catch (...) {
      console::err_line("task failed");
    }
    task = nullptr;  // release what the task captured before reporting idle
    std::lock_guard guard(mutex_);
    if (--running_ == 0) idle_.notify_all();
  }).detach();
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
