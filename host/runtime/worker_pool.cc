#include "host/runtime/worker_pool.h"

#include <algorithm>

#include "host/runtime/task_runner.h"

namespace vellumbird {

WorkerPool::WorkerPool(std::size_t workers, std::size_t queue_limit)
    : queue_limit_(std::max<std::size_t>(queue_limit, 1)) {
  workers = std::max<std::size_t>(workers, 1);
  threads_.reserve(workers);
  try {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    // Some threads may have started: they must see the pool closing before
    // the members they use go away.
    {
      std::lock_guard guard(mutex_);
      closing_ = true;
    }
    has_job_.notify_all();
    threads_.clear();
    throw;
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(mutex_);
    closing_ = true;
  }
  has_job_.notify_all();
  threads_.clear();  // joins, after the queue has drained
}

// Wake-ups are signalled only to threads that wait: with jobs of a few
// microseconds, a signal per job was a system call per job.
void WorkerPool::submit(std::function<void()> job) {
  bool wake;
  {
    std::unique_lock guard(mutex_);
    if (queue_.size() >= queue_limit_) {
      // Once full, wait until half has drained: one wake-up per half a queue
      // rather than one per job.
      ++producers_waiting_;
      has_room_.wait(guard, [this] { return queue_.size() <= queue_limit_ / 2; });
      --producers_waiting_;
    }
    queue_.push_back(std::move(job));
    wake = workers_waiting_ > 0;
  }
  if (wake) has_job_.notify_one();
}

void WorkerPool::wait_idle() {
  std::unique_lock guard(mutex_);
  idle_.wait(guard, [this] { return queue_.empty() && busy_ == 0; });
}

void WorkerPool::work() {
  std::unique_lock guard(mutex_);
  for (;;) {
    if (!closing_ && queue_.empty()) {
      ++workers_waiting_;
      has_job_.wait(guard, [this] { return closing_ || !queue_.empty(); });
      --workers_waiting_;
    }
    if (queue_.empty()) return;  // closing, and nothing left to run
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    const bool wake_producer = producers_waiting_ > 0 && queue_.size() <= queue_limit_ / 2;
    guard.unlock();
    if (wake_producer) has_room_.notify_one();
    run_logging_failure(job);
    job = nullptr;  // release what the job captured before counting it done
    guard.lock();
    if (--busy_ == 0 && queue_.empty()) idle_.notify_all();
  }
}

}  // namespace vellumbird
