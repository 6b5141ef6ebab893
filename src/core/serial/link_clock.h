// The time source of the device link: every deadline, pause and throttle of the serial
// exchange reads it, so tests run time-outs of seconds without waiting.
#pragma once

#include <chrono>

namespace qorvex {

class LinkClock {
 public:
  virtual ~LinkClock() = default;
  // Monotonic time.
  virtual std::chrono::steady_clock::time_point now();
  // Blocks the calling thread for `pause`.
  virtual void sleep(std::chrono::milliseconds pause);

  // The process-wide instance that uses the real clock.
  static LinkClock& system();
};

}  // namespace qorvex
