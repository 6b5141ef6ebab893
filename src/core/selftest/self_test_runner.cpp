/*
 * Runs the checks one after another, turns each answer or exception into an entry, then gathers
 * the report's facts and writes the file. A report that cannot be built or written gives 2 even
 * when a required check has failed as well. Durations come from the monotonic clock, so a change
 * of the system time does not distort them.
 */
#include "core/selftest/self_test_runner.h"

#include "build_config.h"

namespace qorvex {
namespace {

class SystemSelfTestClock final : public SelfTestClock {
 public:
  std::chrono::steady_clock::time_point monotonic_now() override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wall_now() override { return std::chrono::system_clock::now(); }
};

}  // namespace

SelfTestClock& SelfTestClock::system() {
  // Built on first use and kept until the program ends, so the returned reference stays valid.
  static SystemSelfTestClock clock;
  return clock;
}

void run_check(std::vector<CheckResult>& results, std::string_view id, bool required, const CheckFunction& check,
               SelfTestClock& clock) {
  const auto start = clock.monotonic_now();
  CheckResult result;
  result.id = std::string(id);
  result.required = required;
  // An empty `check` is covered too: calling an empty std::function throws std::bad_function_call.
  try {
    CheckOutcome outcome = check();
    result.ok = outcome.ok;
    result.detail = std::move(outcome.detail);
    if (outcome.ok) result.data = std::move(outcome.data);
  } catch (...) {
    result.ok = false;
    result.detail = "panicked";
    result.data.reset();
  }
  const auto elapsed = clock.monotonic_now() - start;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // Whole milliseconds, so 1.9 ms gives 1. A handed-in clock that runs backwards gives 0 instead
  // of wrapping to a huge number.
  result.ms = ms > 0 ? static_cast<uint64_t>(ms) : 0;
  results.push_back(std::move(result));
}

bool self_test_passed(const std::vector<CheckResult>& results) {
  for (const auto& result : results)
    if (result.required && !result.ok) return false;
  return true;
}

int run_self_test(const std::filesystem::path& report_path, const std::vector<SelfTestCheck>& checks,
                  const ReportSources& sources, SelfTestClock& clock) {
  std::vector<CheckResult> results;
  for (const auto& check : checks) run_check(results, check.id, check.required, check.run, clock);

  SelfTestReport report;
  report.app = build::kProductName;
  report.version = build::kVersion;
  // Must come before the move below, which takes the entries out of `results`.
  report.passed = self_test_passed(results);
  report.checks = std::move(results);
  try {
    // A missing or throwing source only leaves the path empty, whereas a throwing os source below
    // ends the run without a report.
    report.executable = sources.executable ? sources.executable() : std::string();
  } catch (...) {
    report.executable.clear();
  }
  report.finished_at = unix_seconds(clock.wall_now());
  try {
    report.os = sources.os ? sources.os() : Json::object();
  } catch (...) {
    return kSelfTestReportFailed;
  }

  auto text = report_text(report);
  if (!text) return kSelfTestReportFailed;
  if (!write_report_file(report_path, *text)) return kSelfTestReportFailed;
  return report.passed ? kSelfTestPassed : kSelfTestFailed;
}

}  // namespace qorvex
