// A self-test clock for tests: the monotonic clock moves by the given steps, one per
// reading, and the wall clock stands still.
#pragma once

#include "core/selftest/self_test_runner.h"

#include <chrono>
#include <deque>

namespace qorvex::testing {

class ScriptedClock final : public SelfTestClock {
 public:
  using Micro = std::chrono::microseconds;

  ScriptedClock(std::chrono::system_clock::time_point wall, std::deque<Micro> steps)
      : wall_(wall), steps_(std::move(steps)) {}

  std::chrono::steady_clock::time_point monotonic_now() override {
    if (!steps_.empty()) {
      now_ += steps_.front();
      steps_.pop_front();
    }
    return now_;
  }
  std::chrono::system_clock::time_point wall_now() override { return wall_; }

 private:
  std::chrono::system_clock::time_point wall_;
  std::deque<Micro> steps_;
  std::chrono::steady_clock::time_point now_{};
};

}  // namespace qorvex::testing
