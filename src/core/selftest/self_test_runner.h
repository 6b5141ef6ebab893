// The self-test run: every check in order, timed, then the report and the exit code.
#pragma once

#include "core/selftest/check_outcome.h"
#include "core/selftest/self_test_report.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace qorvex {

// The clocks of a run; tests hand in fixed ones.
class SelfTestClock {
 public:
  virtual ~SelfTestClock() = default;
  virtual std::chrono::steady_clock::time_point monotonic_now() = 0;
  virtual std::chrono::system_clock::time_point wall_now() = 0;

  static SelfTestClock& system();
};

// The report's facts that are gathered after the last check, in this order.
struct ReportSources {
  std::function<std::string()> executable;  // the running program's path; "" when unknown
  std::function<Json()> os;                 // the os_info record, members in record order
};

enum SelfTestExit : int { kSelfTestPassed = 0, kSelfTestFailed = 1, kSelfTestReportFailed = 2 };

// Runs `check`, timing it on `clock`, and appends its entry to `results`. A check that
// throws is recorded as failed with the detail "panicked" (its message is dropped). Never
// throws itself.
void run_check(std::vector<CheckResult>& results, std::string_view id, bool required, const CheckFunction& check,
               SelfTestClock& clock);

// False when a required check failed; optional checks never change it.
bool self_test_passed(const std::vector<CheckResult>& results);

// Runs every check in order (each one has ended before the next begins, whatever the
// earlier ones gave), builds the report, writes it to `report_path` and returns the exit
// code: 2 when the report cannot be written, else 1 when a required check failed, else 0.
int run_self_test(const std::filesystem::path& report_path, const std::vector<SelfTestCheck>& checks,
                  const ReportSources& sources, SelfTestClock& clock);

}  // namespace qorvex
