// At most a fixed number of worker threads for command tasks and their blocking work. Jobs run in
// the order they were queued, as many at once as there are workers. A worker is started
// when a job finds none idle, so a pool that is made early costs its threads only once
// work comes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qorvex {

class TaskPool {
 public:
  explicit TaskPool(std::size_t workers);
  ~TaskPool();  // finishes the queued jobs, then joins the workers
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> job);
  // The workers started so far.
  std::size_t started() const;

 private:
  void work();

  const std::size_t most_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace qorvex
