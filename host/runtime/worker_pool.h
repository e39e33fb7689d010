// A fixed set of worker threads fed from a bounded queue: for callers that
// run many short jobs (a script's thousands of calls) where a thread per job
// would cost more than the job itself.
//
// `submit` blocks while the queue is full (until half of it has drained), so
// a fast producer is held back instead of queueing without bound. Thread-safe. The destructor runs every
// job already queued, then joins the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vellumbird {

class WorkerPool {
 public:
  // `workers` threads (at least one), at most `queue_limit` jobs waiting (at
  // least one). Throws std::system_error when no thread can be started.
  WorkerPool(std::size_t workers, std::size_t queue_limit);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Queues `job`, waiting for room first. An exception escaping the job is
  // logged (by its type only) and swallowed, as the task runner does.
  void submit(std::function<void()> job);

  // Blocks until the queue is empty and no job is running.
  void wait_idle();

  std::size_t workers() const { return threads_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable has_job_, has_room_, idle_;
  std::deque<std::function<void()>> queue_;
  std::size_t queue_limit_;
  std::size_t busy_ = 0;
  std::size_t workers_waiting_ = 0, producers_waiting_ = 0;
  bool closing_ = false;
  std::vector<std::jthread> threads_;
};

}  // namespace vellumbird
