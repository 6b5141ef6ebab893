#include "shell/memory_release.h"
#include "support/event_loop.h"
#include "support/test_app.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qorvex::shell {
namespace {

using qorvex::testing::spin;

QCoreApplication& app() { return qorvex::testing::test_app<QCoreApplication>(); }

// A burst of large calls answered on several workers (all of them before the window's thread
// next looks) is followed by one release, away from the window's thread.
TEST(MemoryRelease, OneReleaseAfterABurstOffTheWindowsThread) {
  app();
  std::atomic<int> given{0};
  std::atomic<bool> on_window_thread{false};
  const auto window_thread = std::this_thread::get_id();
  MemoryRelease release(std::chrono::milliseconds(50), [&] {
    if (std::this_thread::get_id() == window_thread) on_window_thread = true;
    given += 1;
  });
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back([&] { release.soon(); });
  for (auto& w : workers) w.join();
  release.soon();
  // Generous: a busy machine delays the timer, never brings it forward.
  spin([&] { return given.load() > 0; }, 20000);
  spin([] { return false; }, 200);
  EXPECT_EQ(given.load(), 1);
  EXPECT_FALSE(on_window_thread.load());
}

}  // namespace
}  // namespace qorvex::shell
