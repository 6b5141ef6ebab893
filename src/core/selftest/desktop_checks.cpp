/*
 * Turns what the desktop reports into pass or fail outcomes with a readable detail. The web engine
 * and notification checks only judge an answer the caller already holds, while the accessibility
 * check runs the caller's probe and the font check searches the given folders. Nothing is kept
 * between calls, so the checks can run in any order. Only the accessibility check attaches data,
 * and only after its probe has succeeded.
 */
#include "core/selftest/desktop_checks.h"

#include <array>
#include <exception>
#include <thread>

namespace qorvex {
namespace {

constexpr std::array<std::string_view, 3> kFontFiles = {"segoeui.ttf", "seguisb.ttf", "segoeuib.ttf"};

std::string setting_text(int setting) {
  switch (setting) {
    case kNotifierEnabled: return "enabled";
    case kNotifierOffForApp: return "turned off for Qorvex";
    case kNotifierOffForUser: return "turned off for this user";
    case kNotifierOffByPolicy: return "turned off by policy";
    case kNotifierOffByManifest: return "turned off by manifest";
    // Covers kNotifierSettingUnknown (-1) and every other value outside 0 to 4.
    default: return "unknown";
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

}  // namespace

CheckOutcome check_webview2(const Result<std::string>& engine_version) {
  if (!engine_version) return CheckOutcome::failure("the web engine is not installed: " + engine_version.error());
  if (engine_version->empty()) return CheckOutcome::failure("the web engine is not installed");
  return CheckOutcome::success("Qt WebEngine, Chromium " + *engine_version);
}

CheckOutcome check_ui_automation(const AutomationProbe& probe,
                                 const std::function<std::vector<std::string>()>& running_browsers) {
  // Both are written by the worker and read only after join(), which orders the accesses, so no
  // lock is needed.
  std::optional<AutomationFailure> failure;
  bool panicked = false;
  // A thread that cannot start throws here, which the runner records as "panicked".
  std::thread worker([&] {
    // An exception leaving a thread's function would end the whole process through std::terminate,
    // so it becomes a flag here.
    try {
      failure = probe();
    } catch (...) {
      panicked = true;
    }
  });
  worker.join();
  if (panicked) return CheckOutcome::failure("panicked");
  if (failure) {
    const char* prefix = failure->stage == AutomationStage::kService ? "the accessibility bus is unavailable: " : "desktop element: ";
    return CheckOutcome::failure(prefix + failure->detail);
  }
  // Starts as an explicit array so that no running browsers gives [] rather than null.
  Json browsers = Json::array();
  for (const auto& id : running_browsers()) browsers.push_back(id);
  Json data = Json::object();
  data["runningBrowsers"] = std::move(browsers);
  return CheckOutcome::success("accessibility desktop element available", std::move(data));
}

CheckOutcome check_notifications(std::string_view app_identifier, const Result<int>& notifier) {
  if (!notifier) return CheckOutcome::failure("toast notifier: " + notifier.error());
  return CheckOutcome::success("toast notifier for " + std::string(app_identifier) + ": " + setting_text(*notifier));
}

CheckOutcome check_fonts(FileSystem& files, const std::vector<FontFolder>& folders) {
  std::vector<std::string> found;
  for (auto name : kFontFiles)
    if (find_font_file(files, {std::string(name)}, folders)) found.emplace_back(name);
  std::vector<std::string> folder_texts;
  for (const auto& folder : folders) folder_texts.push_back(folder.path.string());
  const std::string where = joined(folder_texts);
  // One of the three files is enough to pass; the detail names those found.
  if (found.empty()) return CheckOutcome::failure("Segoe UI not found in " + where);
  return CheckOutcome::success(joined(found) + " in " + where);
}

}  // namespace qorvex
