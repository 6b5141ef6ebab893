// One answer of the focus-guard sampler: which selected browser owns the foreground
// window, and whether that window shows Instagram outside a private window.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qorvex {

// A default-constructed sample is the empty sample: what a caller gets whenever no real
// answer arrives.
struct GuardSample {
  std::optional<std::string> browser;  // id of the enabled browser in front; absent otherwise
  bool instagram = false;
  bool private_window = false;
  uint64_t idle_seconds = 0;  // since the last keyboard or pointer input; 0 when unknown
  bool readable = false;      // enough of the window could be read to judge it
  uint32_t foreground_pid = 0;

  bool operator==(const GuardSample&) const = default;
};

// {"browser", "instagram", "privateWindow", "idleSeconds", "readable", "foregroundPid"}, in
// this order.
Json to_json(const GuardSample& sample);

}  // namespace qorvex
