// What one self-test check gives back, and the entry the runner makes of it.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qorvex {

// A check's answer: success with a detail and optional data, or failure with the reason
// in plain English (no error code). A check may also throw; the runner records that.
struct CheckOutcome {
  bool ok = false;
  std::string detail;
  std::optional<Json> data;  // only ever set on success

  static CheckOutcome success(std::string detail, std::optional<Json> data = std::nullopt) {
    return {true, std::move(detail), std::move(data)};
  }
  static CheckOutcome failure(std::string detail) { return {false, std::move(detail), std::nullopt}; }
};

using CheckFunction = std::function<CheckOutcome()>;

// One entry of the report, members in report order.
struct CheckResult {
  std::string id;
  bool ok = false;
  bool required = true;
  std::string detail;
  std::optional<Json> data;
  uint64_t ms = 0;
};

// One row of the check list.
struct SelfTestCheck {
  std::string_view id;
  bool required = true;
  CheckFunction run;
};

}  // namespace qorvex
