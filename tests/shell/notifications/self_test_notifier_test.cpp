// The self-test's notifications check against the fake notification service on the test's
// private session bus.
#include "core/selftest/desktop_checks.h"
#include "shell/self_test_mode.h"

#include "build_config.h"
#include "fake_notification_service.h"

#include <gtest/gtest.h>

#include <optional>

namespace qorvex::shell {
namespace {

TEST(SelfTestNotifier, SettingFromTheService) {
  const std::string prefix = std::string("toast notifier for ") + build::kIdentifier + ": ";
  // The flag is the reverse of "enabled", and no value at all means the setting is unknown. All
  // three rows still pass the check: the detail text alone carries the setting.
  const std::vector<std::pair<std::optional<bool>, std::string>> cases = {
      {std::nullopt, "unknown"},
      {false, "enabled"},
      {true, "turned off for this user"},
  };
  for (const auto& [inhibited, text] : cases) {
    SCOPED_TRACE(text);
    // Made anew for each row and gone at the end of it, so the calls recorded for one row do not
    // show up in the next.
    testing::FakeNotificationService service(QDBusConnection("fake-notification-service"));
    ASSERT_TRUE(service.registered());
    service.set_inhibited(inhibited);
    const auto outcome = check_notifications(build::kIdentifier, notification_service_setting(QDBusConnection::sessionBus()));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.detail, prefix + text);
    EXPECT_EQ(service.methods_called().front(), "GetServerInformation");
  }
}

// No fake service lives during this test, so the bus itself answers with ServiceUnknown, and that
// error name has to reach the detail.
TEST(SelfTestNotifier, NoServiceFailsTheCheck) {
  const auto outcome = check_notifications(build::kIdentifier, notification_service_setting(QDBusConnection::sessionBus()));
  EXPECT_FALSE(outcome.ok);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // "begins with" test.
  EXPECT_EQ(outcome.detail.rfind("toast notifier: ", 0), 0u) << outcome.detail;
  EXPECT_NE(outcome.detail.find("(org.freedesktop.DBus.Error.ServiceUnknown)"), std::string::npos) << outcome.detail;
}

}  // namespace
}  // namespace qorvex::shell
