// One direction of a serial line at its real speed, kept as a schedule of absolute times:
// a run of bytes that starts at `start` has crossed the line at start + bytes x byte time.
// Waiting for those times does not drift, however late the waiting thread wakes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qorvex::emulator {

class LineSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LineSchedule(double bytes_per_second) : byte_time_(1.0 / bytes_per_second) {}

  // Bytes handed to the line at `ready`: they follow what the line still carries, or start
  // at `ready` when it has gone idle. Returns when the last of them has crossed.
  Clock::time_point carry(std::size_t bytes, Clock::time_point ready) {
    if (ready > end()) {
      start_ = ready;
      carried_ = 0;
    }
    carried_ += bytes;
    return end();
  }

  // When the line has carried everything handed to it.
  Clock::time_point end() const {
    return start_ + std::chrono::duration_cast<Clock::duration>(byte_time_ * static_cast<double>(carried_));
  }

 private:
  std::chrono::duration<double> byte_time_;
  Clock::time_point start_{};
  std::uint64_t carried_ = 0;
};

}  // namespace qorvex::emulator
