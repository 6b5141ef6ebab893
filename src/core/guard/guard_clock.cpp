/*
 * Backs the guard's clock with std::chrono::steady_clock, so changing the system time neither
 * shortens nor stretches a wait; system() builds its single stateless instance on first use.
 */
#include "core/guard/guard_clock.h"

namespace qorvex {
namespace {

class SystemGuardClock final : public GuardClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  bool wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                  const std::function<bool()>& ready) override {
    return wake.wait_until(lock, deadline, ready);
  }
};

}  // namespace

GuardClock& GuardClock::system() {
  static SystemGuardClock clock;
  return clock;
}

}  // namespace qorvex
