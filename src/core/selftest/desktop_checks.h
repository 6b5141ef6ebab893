// The checks of what the desktop gives the program: the web engine, the accessibility
// service and the browser scan, the notification service, and the fonts. What only the
// desktop side can ask comes in as answers or functions, so these stay free of it.
#pragma once

#include "core/files/system_fonts.h"
#include "core/selftest/check_outcome.h"
#include "base/result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

// `engine_version`: the embedded web engine's version text, or why it cannot run.
CheckOutcome check_webview2(const Result<std::string>& engine_version);

// Where reaching the desktop's accessibility service stopped.
enum class AutomationStage { kService, kDesktopElement };
struct AutomationFailure {
  AutomationStage stage = AutomationStage::kService;
  std::string detail;
};
// Reaches the service and its desktop element; nothing when both are there.
using AutomationProbe = std::function<std::optional<AutomationFailure>()>;

// Runs `probe` on a thread of its own and waits for it (a probe that throws is the failure
// "panicked"), then asks for the running browsers.
CheckOutcome check_ui_automation(const AutomationProbe& probe,
                                 const std::function<std::vector<std::string>()>& running_browsers);

// How the notification service treats the program's notifications.
enum NotifierSetting : int {
  kNotifierEnabled = 0,
  kNotifierOffForApp = 1,
  kNotifierOffForUser = 2,
  kNotifierOffByPolicy = 3,
  kNotifierOffByManifest = 4,
  kNotifierSettingUnknown = -1,
};

// `notifier`: the setting, or why the service cannot be reached. Any reachable service
// passes; a turned-off setting is only reported.
CheckOutcome check_notifications(std::string_view app_identifier, const Result<int>& notifier);

// The font files the page's documents prefer, looked up in `folders`; not finding them
// fails this optional check.
CheckOutcome check_fonts(FileSystem& files, const std::vector<FontFolder>& folders);

}  // namespace qorvex
