#include "core/dispatch/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qorvex {
namespace {

// Jobs that hold their worker until released, counting how many run at once.
struct HeldJobs {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most_at_once = 0;
  int done = 0;
  bool released = false;

  std::function<void()> job() {
    return [this] {
      std::unique_lock lock(mutex);
      ++running;
      most_at_once = std::max(most_at_once, running);
      changed.notify_all();
      changed.wait(lock, [this] { return released; });
      --running;
      ++done;
      changed.notify_all();
    };
  }
  // Waits (up to a generous limit, as the machine may be loaded) until `count` jobs run.
  bool wait_running(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return running >= count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

TEST(TaskPool, StartsAWorkerOnlyWhenAJobFindsNoneIdle) {
  HeldJobs held;
  TaskPool pool(3);
  EXPECT_EQ(pool.started(), 0u) << "a pool made early costs no thread before work comes";
  pool.post(held.job());
  ASSERT_TRUE(held.wait_running(1));
  EXPECT_EQ(pool.started(), 1u);
  for (int i = 0; i < 4; ++i) pool.post(held.job());
  ASSERT_TRUE(held.wait_running(3));
  EXPECT_EQ(pool.started(), 3u) << "never more than the most";
  held.release();
  {
    std::unique_lock lock(held.mutex);
    ASSERT_TRUE(held.changed.wait_for(lock, std::chrono::seconds(30), [&] { return held.done == 5; }));
  }
  EXPECT_EQ(held.most_at_once, 3);
  // An idle worker takes the next job: no new thread.
  std::atomic<bool> ran{false};
  pool.post([&ran] { ran = true; });
  EXPECT_EQ(pool.started(), 3u);
}

TEST(TaskPool, RunsJobsInTheOrderQueuedAndFinishesThemBeforeItEnds) {
  std::vector<int> order;
  std::mutex mutex;
  {
    TaskPool pool(1);
    for (int i = 0; i < 50; ++i) pool.post([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
  }
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace qorvex
