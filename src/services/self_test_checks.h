// The self-test of this machine: the ten checks over the program's real services, in
// report order. The desktop side hands in what only it can ask.
#pragma once

#include "core/selftest/desktop_checks.h"
#include "core/selftest/self_test_runner.h"

#include <filesystem>
#include <functional>
#include <string>

namespace qorvex {

// What only the desktop side can answer.
struct DesktopAnswers {
  std::function<Result<std::string>()> engine_version;
  AutomationProbe automation_probe;
  std::function<Result<int>()> notifier_setting;
};

// Runs the self-test and writes its report to `report_path`; returns the exit code.
// The health address is the build's, unless QORVEX_TEST_HEALTH_URL names another (for the
// program's own tests, like QORVEX_CA_FILE).
int run_machine_self_test(const std::filesystem::path& report_path, const DesktopAnswers& desktop);

}  // namespace qorvex
