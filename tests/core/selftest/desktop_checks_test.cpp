// The web engine, accessibility, notification and font checks over the answers the
// desktop side gives them.
#include "core/selftest/desktop_checks.h"

#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace qorvex {
namespace {

TEST(WebEngineCheck, Details) {
  // Each row holds the engine's answer, the expected verdict and the expected detail. An empty
  // version is a failure just like an error, but with no reason to append after the colon.
  const std::vector<std::tuple<Result<std::string>, bool, std::string>> cases = {
      {std::string("102.0.5005.177"), true, "Qt WebEngine, Chromium 102.0.5005.177"},
      {std::string(""), false, "the web engine is not installed"},
      {Error{"/usr/lib/qt6/libexec/QtWebEngineProcess: No such file or directory (os error 2)"}, false,
       "the web engine is not installed: /usr/lib/qt6/libexec/QtWebEngineProcess: No such file or directory (os error 2)"},
  };
  for (const auto& [version, ok, detail] : cases) {
    // The check takes the version lookup's result as a value, so no web engine is needed to run
    // the test.
    const auto outcome = check_webview2(version);
    EXPECT_EQ(outcome.ok, ok);
    EXPECT_EQ(outcome.detail, detail);
    EXPECT_FALSE(outcome.data);
  }
}

TEST(AutomationCheck, Details) {
  // A fixed list stands in for the browsers running on the machine; the order given here is the
  // order expected in the data.
  const auto browsers = [] { return std::vector<std::string>{"firefox", "chrome"}; };
  struct Case {
    const char* name;
    AutomationProbe probe;
    bool ok;
    std::string detail;
    std::string data;
  };
  // An empty optional from the probe means success. A failure carries the stage it reached, and
  // the stage picks the wording: the service stage reads as an unavailable bus, the element stage
  // as "desktop element". The last probe throws, and the check must turn that into the outcome
  // "panicked" instead of letting the exception escape. An empty data column means that the
  // outcome has no data.
  const std::vector<Case> cases = {
      {"reachable", [] { return std::optional<AutomationFailure>(); }, true, "accessibility desktop element available",
       R"({"runningBrowsers":["firefox","chrome"]})"},
      {"no service",
       [] { return std::optional<AutomationFailure>({AutomationStage::kService, "no bus (org.freedesktop.DBus.Error.NoServer)"}); },
       false, "the accessibility bus is unavailable: no bus (org.freedesktop.DBus.Error.NoServer)", ""},
      {"no desktop element",
       [] { return std::optional<AutomationFailure>({AutomationStage::kDesktopElement, "timed out"}); }, false,
       "desktop element: timed out", ""},
      {"the probe throws", []() -> std::optional<AutomationFailure> { throw std::runtime_error("x"); }, false, "panicked", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = check_ui_automation(c.probe, browsers);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.detail, c.detail);
    // Missing data is mapped to an empty string so that one comparison covers both cases.
    EXPECT_EQ(outcome.data ? outcome.data->dump() : "", c.data);
  }
}

TEST(AutomationCheck, ProbeRunsOnAThreadOfItsOwn) {
  const auto caller = std::this_thread::get_id();
  std::thread::id probe_thread;
  // The probe writes to a local variable by reference, so it must have finished by the time the
  // check returns; the comparison below relies on that.
  const auto outcome = check_ui_automation(
      [&] {
        probe_thread = std::this_thread::get_id();
        return std::optional<AutomationFailure>();
      },
      [] { return std::vector<std::string>{}; });
  EXPECT_NE(probe_thread, caller);
  // With no browsers running, the member is still present as an empty list, not null or left out.
  EXPECT_EQ(outcome.data->dump(), R"({"runningBrowsers":[]})");
}

TEST(NotificationsCheck, Details) {
  // The verdict says whether the notification service answered, not whether notifications are on:
  // each "turned off" state still passes, and the detail tells them apart. A number outside the
  // known settings, such as 7, reads as unknown and passes too. Only an error fails the check.
  const std::vector<std::tuple<Result<int>, bool, std::string>> cases = {
      {kNotifierEnabled, true, "toast notifier for uz.qorvex.companion: enabled"},
      {kNotifierOffForApp, true, "toast notifier for uz.qorvex.companion: turned off for Qorvex"},
      {kNotifierOffForUser, true, "toast notifier for uz.qorvex.companion: turned off for this user"},
      {kNotifierOffByPolicy, true, "toast notifier for uz.qorvex.companion: turned off by policy"},
      {kNotifierOffByManifest, true, "toast notifier for uz.qorvex.companion: turned off by manifest"},
      {kNotifierSettingUnknown, true, "toast notifier for uz.qorvex.companion: unknown"},
      {7, true, "toast notifier for uz.qorvex.companion: unknown"},
      {Error{"The name is not activatable (org.freedesktop.DBus.Error.ServiceUnknown)"}, false,
       "toast notifier: The name is not activatable (org.freedesktop.DBus.Error.ServiceUnknown)"},
  };
  for (const auto& [answer, ok, detail] : cases) {
    const auto outcome = check_notifications("uz.qorvex.companion", answer);
    EXPECT_EQ(outcome.ok, ok);
    EXPECT_EQ(outcome.detail, detail);
  }
}

TEST(FontsCheck, Details) {
  // The bold face lies directly in one folder, while the other two faces sit two levels down in
  // the second. That depth lets the cases tell a recursive search from a flat one.
  testing::ScratchDir dir;
  const auto windows = dir / "Fonts";
  const auto nested = dir / "share-fonts";
  std::filesystem::create_directories(windows);
  std::filesystem::create_directories(nested / "truetype" / "segoe");
  testing::write_file(windows / "segoeuib.ttf", "font");
  testing::write_file(nested / "truetype" / "segoe" / "segoeui.ttf", "font");
  testing::write_file(nested / "truetype" / "segoe" / "seguisb.ttf", "font");
  struct Case {
    const char* name;
    // The flag paired with each folder says whether its sub-folders are searched as well.
    std::vector<FontFolder> folders;
    bool ok;
    std::string detail;
  };
  // One face is enough to pass, even if it is just the bold one. On success the detail names the
  // files found and then the folders that held them. On failure it names the folders searched, so
  // an empty path leaves the text ending right after "in ". The same nested folder succeeds with
  // the flag set and fails without it.
  const std::vector<Case> cases = {
      {"only the bold face", {{windows, false}}, true, "segoeuib.ttf in " + windows.string()},
      {"sub-folders searched", {{nested, true}, {windows, false}}, true,
       "segoeui.ttf, seguisb.ttf, segoeuib.ttf in " + nested.string() + ", " + windows.string()},
      {"sub-folders not searched", {{nested, false}}, false, "Segoe UI not found in " + nested.string()},
      {"no folder", {{"", false}}, false, "Segoe UI not found in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folders are real ones on disk, searched through the system's file system, so the
    // recursion itself is under test.
    const auto outcome = check_fonts(system_file_system(), c.folders);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.detail, c.detail);
    EXPECT_FALSE(outcome.data);
  }
}

}  // namespace
}  // namespace qorvex
