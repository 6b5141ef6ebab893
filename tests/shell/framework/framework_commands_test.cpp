#include "shell/framework_commands.h"

#include "build_config.h"
#include "core/dispatch/dispatcher.h"
#include "core/context/semver.h"
#include "shell/desktop_commands.h"
#include "shell/event_hub.h"
#include "shell/page_bridge.h"
#include "shell/shell_services.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qorvex::shell {
namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "framework_commands_test";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication instance(argc, argv);
  return instance;
}

class FrameworkCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { app(); }

  CommandResult call(const std::string& name, const std::string& args = "{}") {
    auto judged = judge_call(permissions_, name, "main", "main", CallOrigin::local());
    if (!judged) return judged.error_value();
    return framework_.run(name, args, caller_, judged.value());
  }

  CommandPermissionTable permissions_ = build_permission_table().value();
  EventHub events_;
  DesktopCommands desktop_{nullptr, nullptr, events_};
  std::vector<std::string> opened_;
  FrameworkCommands framework_{permissions_, events_, desktop_, [this](const QUrl& url) {
                                 opened_.push_back(url.toString(QUrl::FullyEncoded).toStdString());
                                 return true;
                               }};
  TaskPool pool_{1};
  Dispatcher dispatcher_{pool_};
  PageBridge caller_{QStringLiteral("main"), nullptr, nullptr,
                     ShellServices{dispatcher_, permissions_, events_, framework_}};
};

TEST_F(FrameworkCommandsTest, AppVersionAnswersThePackageVersion) {
  auto version = call("app:version");
  ASSERT_TRUE(version.ok()) << version.error();
  ASSERT_TRUE(version.value().is_string());
  EXPECT_EQ(version.value().get<std::string>(), build::kVersion);
  EXPECT_TRUE(make_package_description(version.value().get<std::string>()).ok()) << "a semantic version";
}

TEST_F(FrameworkCommandsTest, UnknownCommandsOfGrantedModulesAreNotFound) {
  for (const char* name : {"app:nope", "opener:nope", "clipboard:nope"}) {
    auto answer = framework_.run(name, "{}", caller_, {});
    ASSERT_FALSE(answer.ok()) << name;
    EXPECT_EQ(answer.error(), std::string("Command ") + name + " not found");
  }
}

// A link or new window that leaves a page is opened exactly when the page's own call of
// "opener:open_url" with that address would be.
TEST_F(FrameworkCommandsTest, FollowedLinksTakeTheOpenersCheck) {
  struct Case {
    const char* url;
    const char* window;
    CallOrigin from;
    bool opened;
  } cases[] = {
      {"https://example.com/privacy", "main", CallOrigin::local(), true},
      {"http://example.com/", "quicknote", CallOrigin::local(), true},
      {"mailto:help@example.com", "main", CallOrigin::local(), true},
      {"ms-settings:notifications", "main", CallOrigin::local(), true},  // the settings-page scope
      {"file:///etc/passwd", "main", CallOrigin::local(), false},
      {"javascript:alert(1)", "main", CallOrigin::local(), false},
      {"https://example.com/", "other", CallOrigin::local(), false},  // not one of the program's windows
      {"https://example.com/", "main", CallOrigin::remote("about:blank"), false},
      {"https://example.com/", "main", CallOrigin::remote("https://example.com/"), false},
  };
  for (const auto& c : cases) {
    opened_.clear();
    framework_.open_link(QUrl(QString::fromLatin1(c.url)), c.window, c.from);
    EXPECT_EQ(opened_, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
        << c.url << " from " << c.window;
  }
}

}  // namespace
}  // namespace qorvex::shell
