// Self-test mode: the checks run, the report is written to `report_path` and the process
// ends with the returned code. No window, no tray, no log file, no single-instance wait.
#pragma once

#include "base/result.h"

#include <QDBusConnection>

#include <string>

namespace qorvex::shell {

int run_self_test_mode(const std::string& report_path, int argc, char** argv);

// What the notification service on `bus` says of the program's notifications: a setting
// of the notifications check ("turned off for this user" while the service inhibits
// them, unknown when it does not say), or the bus error when no service answers.
Result<int> notification_service_setting(QDBusConnection bus);

}  // namespace qorvex::shell
