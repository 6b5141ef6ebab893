// The time source of the focus guard's answer limit, so tests run the limit without
// waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qorvex {

class GuardClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~GuardClock() = default;
  // Monotonic time.
  virtual TimePoint now() = 0;
  // Blocks until `ready()` holds or `deadline` (on this clock) has passed, and returns
  // ready(). `lock` holds the mutex that guards what `ready` reads, on entry and on return;
  // `wake` is notified whenever that changes.
  virtual bool wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                          const std::function<bool()>& ready) = 0;

  // The process-wide instance that uses the real clock.
  static GuardClock& system();
};

}  // namespace qorvex
