/*
 * Runs framework commands as a page's call would: judge_call checks the call against the
 * permission table, the grants it returns go with the command to FrameworkCommands, and a callback
 * catches the answer. Web addresses end in a handler that only records them, and settings pages go
 * to a fake tool that notes what it was asked for, so the tests can tell the two routes apart
 * without opening a browser. The start path of file dialogs is checked on its own, without the
 * fixture.
 */
#include "shell/framework_commands.h"

#include "build_config.h"
#include "core/dispatch/dispatcher.h"
#include "core/context/semver.h"
#include "shell/desktop_commands.h"
#include "shell/event_hub.h"
#include "shell/page_bridge.h"
#include "shell/shell_services.h"
#include "support/test_app.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorvex::shell {
namespace {

QGuiApplication& app() { return qorvex::testing::test_app<QGuiApplication>(); }

// A settings tool that knows the pages `commands` gives and notes each page asked for.
class FakeSystemSettings final : public SystemSettings {
 public:
  // `asked` may be null when a test does not care which pages were requested; otherwise the vector
  // must outlive this object.
  FakeSystemSettings(std::map<std::string, std::vector<std::string>> commands, std::vector<std::string>* asked)
      : commands_(std::move(commands)), asked_(asked) {}
  std::vector<std::string> command_for(std::string_view page) const override {
    // Noted before the lookup, so a page without a command is recorded too. The scheme is put
    // back, "notifications" becoming "ms-settings:notifications", so that entries compare directly
    // with the address that was followed.
    if (asked_) asked_->push_back("ms-settings:" + std::string(page));
    auto it = commands_.find(std::string(page));
    // An empty command means that there is no tool for this page.
    return it == commands_.end() ? std::vector<std::string>{} : it->second;
  }

 private:
  std::map<std::string, std::vector<std::string>> commands_;
  std::vector<std::string>* asked_;
};

class FrameworkCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    // Replaces the settings tool before any command runs. /bin/true exits at once, so following a
    // settings address in these tests changes nothing on the desktop.
    framework_.set_system_settings(
        std::make_unique<FakeSystemSettings>(std::map<std::string, std::vector<std::string>>{{"notifications", {"/bin/true"}}}, &settings_asked_));
  }

  // Takes the whole way of a local call from the main window. A call that judge_call refuses comes
  // back as its error and never reaches `framework_`.
  CommandResult call(const std::string& name, const std::string& args = "{}") {
    auto judged = judge_call(permissions_, name, "main", "main", CallOrigin::local());
    if (!judged) return judged.error_value();
    return run(name, args, judged.value());
  }

  // Skips the permission check and passes on whatever grants the test gives.
  CommandResult run(const std::string& name, const std::string& args, std::span<const CommandGrant* const> grants) {
    std::optional<CommandResult> answer;
    framework_.run(name, args, caller_, grants, [&answer](CommandResult result) { answer = std::move(result); });
    // Only an answer given before run() returns counts; a command still waiting shows up as this
    // error.
    if (!answer) return Error{"no answer yet"};
    return std::move(*answer);
  }

  // The order of these members matters: `framework_` is built from the three objects above it, and
  // `caller_` from the dispatcher and `framework_`, so each must be declared after what it uses.
  CommandPermissionTable permissions_ = build_permission_table().value();
  EventHub events_;
  DesktopCommands desktop_{nullptr, nullptr, events_};
  std::vector<std::string> opened_;
  std::vector<std::string> settings_asked_;
  FrameworkCommands framework_{permissions_, events_, desktop_, [this](const QUrl& url) {
                                 // The fully encoded form gives back the text of the address as
                                 // the tests write it, so plain strings can be compared.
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
    // run() with no grants, so that the answer is the framework's own and not a refusal by
    // judge_call.
    auto answer = run(name, "{}", {});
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
      {"ms-settings:notifications", "main", CallOrigin::local(), true},  // the settings-page scope, to the settings tool
      {"file:///etc/passwd", "main", CallOrigin::local(), false},
      {"javascript:alert(1)", "main", CallOrigin::local(), false},
      {"https://example.com/", "other", CallOrigin::local(), false},  // not one of the program's windows
      {"https://example.com/", "main", CallOrigin::remote("about:blank"), false},
      {"https://example.com/", "main", CallOrigin::remote("https://example.com/"), false},
  };
  for (const auto& c : cases) {
    opened_.clear();
    settings_asked_.clear();
    framework_.open_link(QUrl(QString::fromLatin1(c.url)), c.window, c.from);
    // Both routes are put into one list, so an allowed link must show up exactly once. One sent to
    // the handler and the settings tool alike would give two entries and fail.
    std::vector<std::string> handled = opened_;
    handled.insert(handled.end(), settings_asked_.begin(), settings_asked_.end());
    EXPECT_EQ(handled, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
        << c.url << " from " << c.window;
  }
}

// A system settings address starts the desktop's own settings tool at that page; one this
// desktop has no tool for fails, and neither reaches the URL handler (a browser).
TEST_F(FrameworkCommandsTest, SystemSettingsAddressesOpenTheDesktopsToolNeverTheBrowser) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const std::string mark = scratch.filePath("opened").toStdString();
  // With `sh -c`, the first argument after the script is $0, so the shell creates the file named
  // by `mark`. The file's presence proves that the command was really started with its arguments.
  framework_.set_system_settings(std::make_unique<FakeSystemSettings>(
      std::map<std::string, std::vector<std::string>>{{"notifications", {"/bin/sh", "-c", "touch \"$0\"", mark}}}, nullptr));
  EXPECT_EQ(framework_.system_settings_pages(), std::vector<std::string>{"notifications"});

  auto opened = call("opener:open_url", R"({"url":"ms-settings:notifications"})");
  ASSERT_TRUE(opened.ok()) << opened.error();
  // The tool is a separate process and may finish after the command has answered, so the file is
  // awaited for up to 100 times 20 ms, two seconds.
  for (int i = 0; i < 100 && !std::filesystem::exists(mark); ++i) QThread::msleep(20);
  EXPECT_TRUE(std::filesystem::exists(mark)) << "the settings tool was not started";

  auto unknown = call("opener:open_url", R"({"url":"ms-settings:privacy"})");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Failed to open url ms-settings:privacy: this desktop has no settings page for it");
  EXPECT_EQ(opened_, std::vector<std::string>{});

  // With a tool that knows no pages, the address that worked above must fail, so the answer
  // follows the tool set at the time.
  framework_.set_system_settings(std::make_unique<FakeSystemSettings>(std::map<std::string, std::vector<std::string>>{}, nullptr));
  EXPECT_EQ(framework_.system_settings_pages(), std::vector<std::string>{});
  EXPECT_FALSE(call("opener:open_url", R"({"url":"ms-settings:notifications"})").ok());
}

// A file dialog never opens in the program's working folder: a bare name or a folder that is
// not there puts it in the home folder.
TEST(DialogStartPath, OpensInAFolderThatExistsAndNeverInTheWorkingFolder) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString home = scratch.filePath("home");
  const QString pictures = scratch.filePath("Pictures");
  ASSERT_TRUE(QDir().mkpath(home));
  ASSERT_TRUE(QDir().mkpath(pictures));
  // The Documents folder is never created, so only the file name of that path survives:
  // Documents/Qorvex-Moment.pdf becomes Qorvex-Moment.pdf in home. An existing folder given
  // without a file name is kept as it is.
  const struct {
    QString given;
    QString start;
  } cases[] = {
      {"", home},
      {"Qorvex-Moment.png", home + "/Qorvex-Moment.png"},
      {pictures + "/Qorvex-Moment.png", pictures + "/Qorvex-Moment.png"},
      {pictures, pictures},
      {scratch.filePath("Documents") + "/Qorvex-Moment.pdf", home + "/Qorvex-Moment.pdf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dialog_start_path(c.given, home).toStdString(), c.start.toStdString()) << c.given.toStdString();
}

}  // namespace
}  // namespace qorvex::shell
