/*
 * Reads the steady clock, so changing the system date moves no deadline, and pauses by blocking
 * the calling thread.
 */
#include "core/serial/link_clock.h"

#include <thread>

namespace qorvex {

std::chrono::steady_clock::time_point LinkClock::now() { return std::chrono::steady_clock::now(); }

void LinkClock::sleep(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

LinkClock& LinkClock::system() {
  static LinkClock clock;
  return clock;
}

}  // namespace qorvex
