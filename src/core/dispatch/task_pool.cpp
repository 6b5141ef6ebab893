/*
 * Jobs, idle count, stop flag and worker list are all guarded by one mutex, which is released
 * while a job runs.
 */
#include "core/dispatch/task_pool.h"

namespace qorvex {

TaskPool::TaskPool(std::size_t workers) : most_(workers == 0 ? 1 : workers) { workers_.reserve(most_); }

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void TaskPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Every idle worker already has a job waiting for it: one more is started, up to the most.
    if (jobs_.size() > idle_ && workers_.size() < most_) {
      workers_.emplace_back([this] { work(); });
      // No wake-up is needed: the new worker finds the queue filled before it would sleep.
      return;
    }
  }
  wake_.notify_one();
}

std::size_t TaskPool::started() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    // An empty queue here means stopping; while jobs remain, workers go on, which drains the
    // queue.
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    // Frees the job's captures before the lock is taken again, so their destructors may call
    // post().
    job = nullptr;
    lock.lock();
  }
}

}  // namespace qorvex
