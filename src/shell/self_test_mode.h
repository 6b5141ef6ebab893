// Self-test mode: the checks run, the report is written to `report_path` and the process
// ends with the returned code. No window, no tray, no log file, no single-instance wait.
#pragma once

#include <string>

namespace qorvex::shell {

int run_self_test_mode(const std::string& report_path, int argc, char** argv);

}  // namespace qorvex::shell
