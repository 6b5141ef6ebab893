/*
 * Checks notifications against a fake service on a private session bus, which main starts before
 * the tests. A command goes through the dispatcher to Notifications and over the bus to the
 * service, which records it; the clicks a test sends come back as signals and end in RecordingSink
 * and the `shown_main_` counter. The service has a connection of its own, so calls and signals
 * really cross the bus. Commands answer before the call returns, but signals arrive only while the
 * event loop runs.
 */
#include "shell/notifications.h"

#include "build_config.h"
#include "core/dispatch/event_sink.h"
#include "core/folders/data_folders.h"
#include "fake_notification_service.h"
#include "private_bus.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace qorvex::shell {
namespace {

namespace fs = std::filesystem;
using testing::FakeNotificationService;
using testing::NotifyCall;
using testing::ScratchDir;

constexpr char kServerConnection[] = "fake-notification-service";

// Puts the data folders under a path of the test's choice. It only names them and creates nothing,
// so a test can also give a path that cannot be created.
class FixedFolders : public AppFolders {
 public:
  explicit FixedFolders(fs::path local) : local_(std::move(local)) {}
  Result<fs::path> roaming_data_dir() override { return local_ / "roaming"; }
  Result<fs::path> local_data_dir() override { return local_; }

 private:
  fs::path local_;
};

struct SentEvent {
  std::string name;
  Json payload;
  std::optional<std::string> target;
};

class RecordingSink : public EventSink {
 public:
  void emit_event(const std::string& name, const Json& payload, const std::optional<std::string>& target) override {
    events.push_back({name, payload, target});
  }
  std::vector<SentEvent> events;
};

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The resource is there only after main has registered it. Failure gives an empty string, which
// would equal a missing icon file as read by read_file, so the caller checks for it first.
std::string app_icon_resource() {
  QFile file(QStringLiteral(":/qorvex/app-icon.png"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// Runs the event loop until `done` holds or five seconds pass.
bool process_events_until(const std::function<bool()>& done) {
  QDeadlineTimer deadline(5000);
  // The condition is checked before anything else: if it already holds, no events are processed at
  // all.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Finds the connection by the name under which main opened it, so it works only after that.
QDBusConnection service_bus() { return QDBusConnection(kServerConnection); }

bool service_running() {
  return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications").value();
}

// Sets up the service, the folders and the commands for each test. The capabilities are a
// parameter so that a derived fixture can offer a different service.
class NotificationsTest : public ::testing::Test {
 protected:
  explicit NotificationsTest(QStringList capabilities = {"actions", "body"})
      : service_(std::make_unique<FakeNotificationService>(service_bus(), std::move(capabilities))) {
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(service_->registered());
    EXPECT_TRUE(service_running());
    notifications_.register_commands(dispatcher_);
  }

  struct Answer {
    bool ok = false;
    Json value;
    std::string error;
  };

  // Reads the answer as soon as dispatch returns, so it suits only commands that answer before
  // then. Without an answer, `ok` stays false and the error empty.
  Answer call(std::string_view name, const Json& args) {
    Answer answer;
    bool handled = dispatcher_.dispatch(name, args.dump(), CallContext{"main"}, [&answer](CommandResult r) {
      answer = r.ok() ? Answer{true, r.value(), {}} : Answer{false, nullptr, r.error()};
    });
    EXPECT_TRUE(handled);
    return answer;
  }

  // The address of the icon file as a fully encoded file URL, in which a space in the scratch path
  // would read %20.
  std::string icon_uri() const {
    return QUrl::fromLocalFile(QString::fromStdString((dir_ / "local" / "toast-icon.png").string()))
        .toString(QUrl::FullyEncoded)
        .toStdString();
  }
  // The call a plain notification must produce; tests add only what differs. The "default" action
  // stands for a click on the body and has an empty label, and a timeout of -1 leaves the time on
  // screen to the service.
  NotifyCall expected_call(std::string summary, std::string body) const {
    NotifyCall call;
    call.app_name = build::kProductName;
    call.replaces_id = 0;
    call.app_icon = icon_uri();
    call.summary = std::move(summary);
    call.body = std::move(body);
    call.actions = {"default", ""};
    call.hints = {{"desktop-entry", build::kIdentifier}};
    call.expire_timeout = -1;
    return call;
  }

  ScratchDir dir_;
  FixedFolders os_folders_{dir_ / "local"};
  DataFolders folders_{os_folders_, system_file_system()};
  RecordingSink events_;
  int shown_main_ = 0;
  // A pointer so that a test can take the service off the bus while `notifications_` lives on.
  std::unique_ptr<FakeNotificationService> service_;
  // Built from the folders and the event sink, which are therefore declared above it. The callback
  // counts how often the main window is asked for.
  Notifications notifications_{QDBusConnection::sessionBus(), folders_, events_, [this] { ++shown_main_; }};
  TaskPool pool_{1};
  // Declared after `notifications_`, so the dispatcher and the commands registered in it are
  // destroyed first.
  Dispatcher dispatcher_{pool_};
};

TEST_F(NotificationsTest, NotifyHandsTheNotificationToTheService) {
  struct Case {
    const char* label;
    Json args;
    // Laid out as the service receives them, each id followed by its label.
    std::vector<std::string> buttons;  // after the body's own "default" action
    bool silent;
  };
  // More actions than are passed on: only a1, a2 and a3 reach the service, and a4 and a5 are
  // dropped without an error. The unknown "extra" field of the second does no harm.
  const Json five = Json::array({{{"id", "a1"}, {"label", "One"}},
                                 {{"id", "a2"}, {"label", "Two"}, {"extra", 1}},
                                 {{"id", "a3"}, {"label", "Three"}},
                                 {{"id", "a4"}, {"label", "Four"}},
                                 {{"id", "a5"}, {"label", "Five"}}});
  const Case cases[] = {
      {"title and body only", Json{{"title", "T"}, {"body", "B"}}, {}, false},
      {"nulls mean none", Json{{"title", "T"}, {"body", "B"}, {"tag", nullptr}, {"actions", nullptr}, {"silent", nullptr}}, {}, false},
      {"silent", Json{{"title", "T"}, {"body", "B"}, {"tag", "focus"}, {"silent", true}}, {}, true},
      {"not silent", Json{{"title", "T"}, {"body", "B"}, {"silent", false}}, {}, false},
      {"habit reminder",
       Json{{"title", "T"}, {"body", "B"}, {"tag", "habit:walking"},
            {"actions", Json::array({{{"id", "habit-done:walking"}, {"label", "Done"}}, {{"id", "dismiss"}, {"label", "Later"}}})}},
       {"habit-done:walking", "Done", "dismiss", "Later"}, false},
      {"only three buttons", Json{{"title", "T"}, {"body", "B"}, {"actions", five}}, {"a1", "One", "a2", "Two", "a3", "Three"}, false},
      {"labels and ids unchanged", Json{{"title", "T"}, {"body", "B"}, {"actions", Json::array({{{"id", "it's <&>"}, {"label", "Don't <b>"}}})}},
       {"it's <&>", "Don't <b>"}, false},
  };
  std::vector<NotifyCall> expected;
  for (const auto& c : cases) {
    Answer answer = call("notify", c.args);
    EXPECT_TRUE(answer.ok) << c.label << ": " << answer.error;
    EXPECT_TRUE(answer.value.is_null()) << c.label;
    // The tag has no place in the expected call, and `replaces_id` stays 0 with or without one:
    // the service never learns the tag.
    NotifyCall call = expected_call("T", "B");
    call.actions.insert(call.actions.end(), c.buttons.begin(), c.buttons.end());
    // The recorder keeps hints as text, so the boolean is compared as "true". When not silent, the
    // hint is absent rather than "false".
    if (c.silent) call.hints["suppress-sound"] = "true";
    expected.push_back(call);
  }
  // All calls are compared in one go, so an additional call or a changed order fails as well.
  EXPECT_EQ(service_->notify_calls(), expected);
}

TEST_F(NotificationsTest, ArgumentsThatDoNotDecodeShowNothing) {
  struct Case {
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {Json{{"body", "B"}}, "invalid args `title` for command `notify`: command notify missing required key title"},
      {Json{{"title", "T"}, {"body", "B"}, {"actions", Json::array({{{"id", "x"}}})}},
       "invalid args `actions` for command `notify`: missing field `label`"},
      {Json{{"title", "T"}, {"body", "B"}, {"actions", Json::array({{{"label", "x"}}})}},
       "invalid args `actions` for command `notify`: missing field `id`"},
      {Json{{"title", "T"}, {"body", "B"}, {"actions", "open"}},
       "invalid args `actions` for command `notify`: invalid type: string \"open\", expected a sequence"},
      {Json{{"title", "T"}, {"body", "B"}, {"silent", "yes"}},
       "invalid args `silent` for command `notify`: invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("notify", c.args).error, c.error) << c.args.dump();
  // The arguments are decoded in full before the service is contacted: a good title and body with
  // a broken action show nothing.
  EXPECT_TRUE(service_->notify_calls().empty());
}

TEST_F(NotificationsTest, ActivationsReachTheMainWindow) {
  ASSERT_TRUE(call("notify", Json{{"title", "T"}, {"body", "B"}, {"tag", "tray"}}).ok);                // id 1
  ASSERT_TRUE(call("notify", Json{{"title", "T"}, {"body", "B"}, {"tag", "habit:walking"},
                                  {"actions", Json::array({{{"id", "dismiss"}, {"label", "Later"}}})}})
                  .ok);                                                                             // id 2
  ASSERT_TRUE(call("notify", Json{{"title", "T"}, {"body", "B"}}).ok);                                // id 3

  struct Case {
    unsigned id;
    const char* key;
    Json payload;
    int shown_main;  // how often the main window has been brought forward so far
  };
  // A button's id is passed on as the action and leaves the window alone. "default" and the empty
  // key both give a null action and bring the window forward, so the counter goes 0, 1, 2, 3. Id 3
  // comes twice, as an activation does not use up the notification.
  const Case cases[] = {
      {2, "dismiss", Json::parse(R"({"tag":"habit:walking","action":"dismiss"})"), 0},
      {1, "default", Json::parse(R"({"tag":"tray","action":null})"), 1},
      {3, "default", Json::parse(R"({"tag":null,"action":null})"), 2},
      {3, "", Json::parse(R"({"tag":null,"action":null})"), 3},
  };
  for (const auto& c : cases) {
    const std::size_t before = events_.events.size();
    service_->invoke_action(c.id, c.key);
    // The signal has to cross the bus first. The test stops here if nothing comes, since back() on
    // an empty list is undefined.
    ASSERT_TRUE(process_events_until([&] { return events_.events.size() > before; })) << c.id << " " << c.key;
    const SentEvent& sent = events_.events.back();
    EXPECT_EQ(sent.name, "notification://activated");
    EXPECT_EQ(sent.payload.dump(), c.payload.dump()) << "keys in the order tag, action";
    EXPECT_EQ(sent.target, std::optional<std::string>("main"));
    EXPECT_EQ(shown_main_, c.shown_main) << c.id << " " << c.key;
  }
}

TEST_F(NotificationsTest, ActivationsOfOtherNotificationsAreIgnored) {
  ASSERT_TRUE(call("notify", Json{{"title", "T"}, {"body", "B"}, {"tag", "first"}}).ok);   // id 1
  ASSERT_TRUE(call("notify", Json{{"title", "T"}, {"body", "B"}, {"tag", "second"}}).ok);  // id 2
  // Waits for the expected number of events and then runs the loop once more, so that an
  // activation that should have been ignored has a chance to show up as an extra tag. The tags are
  // JSON text and so keep their quotes.
  auto tags_after = [&](std::size_t expected) {
    process_events_until([&] { return events_.events.size() >= expected; });
    QCoreApplication::processEvents();
    std::vector<std::string> tags;
    for (const auto& sent : events_.events) tags.push_back(sent.payload["tag"].dump());
    return tags;
  };

  service_->invoke_action(7, "default");  // another program's notification
  service_->invoke_action(2, "default");  // activations arrive in order: this one comes last
  // Had the foreign id 7 been accepted, its event would stand first in this list.
  EXPECT_EQ(tags_after(1), std::vector<std::string>{"\"second\""});

  // A closed notification's id may be given out again. Under load a close has been seen to
  // reach us after a later signal of the other kind, so an activation that is waited for
  // settles the close before the closed id is tried.
  service_->close_notification(1);
  service_->invoke_action(2, "default");
  ASSERT_EQ(tags_after(2).size(), 2u);
  service_->invoke_action(1, "default");
  service_->invoke_action(2, "default");
  // One activation of id 2 before the close, one to settle it and one last: three in all. The
  // click on the closed id 1 adds nothing, and the window counter agrees.
  EXPECT_EQ(tags_after(3), std::vector<std::string>(3, "\"second\""));
  EXPECT_EQ(shown_main_, 3);
}

TEST_F(NotificationsTest, TheIconIsWrittenOnceAndKeptWhileItExists) {
  const fs::path icon = dir_ / "local" / "toast-icon.png";
  const Json args{{"title", "T"}, {"body", "B"}};

  ASSERT_TRUE(call("notify", args).ok);
  const std::string embedded = app_icon_resource();
  // Without this check, an absent resource and an icon that was not written would both read as
  // empty and compare equal.
  ASSERT_FALSE(embedded.empty());
  EXPECT_EQ(read_file(icon), embedded);

  // Different content under the same name: the file is kept because it exists, whatever it holds.
  std::ofstream(icon, std::ios::trunc) << "the user's own picture";
  ASSERT_TRUE(call("notify", args).ok);
  EXPECT_EQ(read_file(icon), "the user's own picture");

  // Once the file is gone, the next notification must write it again, so its presence is checked
  // for each one and not remembered.
  fs::remove(icon);
  ASSERT_TRUE(call("notify", args).ok);
  EXPECT_EQ(read_file(icon), embedded);

  auto calls = service_->notify_calls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& c : calls) EXPECT_EQ(c.app_icon, icon_uri());
}

TEST(NotificationsWithoutIconFolder, TheNotificationGoesWithoutAnIcon) {
  ScratchDir dir;
  // A regular file stands where a folder is needed, so file/local cannot be created and the icon
  // cannot be written. The notification is still sent, with an empty icon name.
  std::ofstream(dir / "file") << "a file where the data folder should be";
  FixedFolders os_folders(dir / "file" / "local");
  DataFolders folders(os_folders, system_file_system());
  FakeNotificationService service(service_bus());
  ASSERT_TRUE(service_running());
  RecordingSink events;
  // No callback for the main window: nothing is activated in this test.
  Notifications notifications(QDBusConnection::sessionBus(), folders, events, nullptr);

  ASSERT_TRUE(notifications.show({"T", "B", std::nullopt, {}, false}).ok());
  auto calls = service.notify_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].app_icon, "");
}

// The body is escaped only for a service that reads it as markup; the title never is.
class MarkupServiceTest : public NotificationsTest {
 protected:
  // Differs from the base fixture only by the "body-markup" capability, which is what turns
  // escaping on.
  MarkupServiceTest() : NotificationsTest({"actions", "body", "body-markup"}) {}
};

TEST_F(MarkupServiceTest, TheBodyIsEscaped) {
  ASSERT_TRUE(call("notify", Json{{"title", "Tom & <Jerry>"}, {"body", "Tom & <b>Jerry</b>\n'quoted' \"too\""}}).ok);
  // Text that already looks escaped is escaped again, "&amp;" becoming "&amp;amp;", so that the
  // person sees the characters as they were given. Quotes and the line break in the first body
  // stay as they are.
  ASSERT_TRUE(call("notify", Json{{"title", "T"}, {"body", "&amp;"}}).ok);
  EXPECT_EQ(service_->notify_calls(),
            (std::vector<NotifyCall>{expected_call("Tom & <Jerry>", "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;\n'quoted' \"too\""),
                                     expected_call("T", "&amp;amp;")}));
  // The service is asked once.
  auto methods = service_->methods_called();
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "GetCapabilities"), 1);
}

TEST_F(NotificationsTest, APlainTextServiceGetsTheBodyUnchanged) {
  ASSERT_TRUE(call("notify", Json{{"title", "T"}, {"body", "Tom & <b>Jerry</b>"}}).ok);
  EXPECT_EQ(service_->notify_calls(), std::vector<NotifyCall>{expected_call("T", "Tom & <b>Jerry</b>")});
}

TEST_F(NotificationsTest, AServiceErrorIsTheCommandError) {
  service_->fail_notify_with("org.freedesktop.Notifications.Error.ExcessNotificationGeneration", "Too many notifications");
  // The error puts the service's message first and its D-Bus error name after it in parentheses.
  EXPECT_EQ(call("notify", Json{{"title", "T"}, {"body", "B"}}).error,
            "NOTIFICATION_FAILED: D-Bus error: Too many notifications "
            "(org.freedesktop.Notifications.Error.ExcessNotificationGeneration)");
}

TEST_F(NotificationsTest, WithoutAServiceNotifyFailsAndNotificationsAreNotAllowed) {
  EXPECT_EQ(call("notifications_allowed", Json::object()).value, Json(true));
  // Takes the name off the bus while the bus itself stays up, so the connection in
  // `notifications_` still works and only the service is gone.
  service_.reset();
  ASSERT_FALSE(service_running());

  Answer answer = call("notify", Json{{"title", "T"}, {"body", "B"}});
  EXPECT_FALSE(answer.ok);
  // rfind from position 0 tests for a prefix. Only the prefix and the error name are compared, as
  // the words between them come from the bus and not from this program.
  EXPECT_EQ(answer.error.rfind("NOTIFICATION_FAILED: D-Bus error: ", 0), 0u) << answer.error;
  EXPECT_NE(answer.error.find("(org.freedesktop.DBus.Error.ServiceUnknown)"), std::string::npos) << answer.error;
  // A bus that can say that nobody owns the name gives a definite no. Without a bus, the answer is
  // yes instead, as the next test shows.
  EXPECT_EQ(call("notifications_allowed", Json::object()).value, Json(false));
}

TEST(NotificationsWithoutBus, NotifyFailsAndAllowedStaysTrue) {
  ScratchDir dir;
  FixedFolders os_folders(dir / "local");
  DataFolders folders(os_folders, system_file_system());
  RecordingSink events;
  // Nothing listens at this path in the scratch folder, so the connection is never made, but the
  // object can still be handed to Notifications.
  QDBusConnection nowhere = QDBusConnection::connectToBus("unix:path=" + QString::fromStdString((dir / "no-bus").string()), "nowhere");
  ASSERT_FALSE(nowhere.isConnected());
  Notifications notifications(nowhere, folders, events, nullptr);

  Status shown = notifications.show({"T", "B", std::nullopt, {}, false});
  ASSERT_FALSE(shown.ok());
  EXPECT_EQ(shown.error().rfind("NOTIFICATION_FAILED: D-Bus error: ", 0), 0u) << shown.error();
  // The answer cannot be known, so callers are not told to drop their notifications.
  EXPECT_TRUE(notifications.allowed());
  // Qt keeps connections by name for the whole process, so the name is given up again.
  QDBusConnection::disconnectFromBus("nowhere");
}

}  // namespace
}  // namespace qorvex::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no bus

  // Must run before the first use of sessionBus(), because Qt opens that connection once and then
  // keeps it. Declared before the application object, so it is also destroyed after it.
  qorvex::testing::PrivateSessionBus bus;
  if (!bus.started()) {
    std::fprintf(stderr, "no private session bus: %s\n", bus.failure().c_str());
    return 1;
  }
  QCoreApplication app(argc, argv);
  // Registers the resources that hold the app icon. The icon tests read it, and the notifications
  // write it to disk.
  Q_INIT_RESOURCE(shell);
  // The service's own connection, opened under the name that service_bus() looks up. It has to
  // exist before the first fixture is built.
  QDBusConnection::connectToBus(QString::fromStdString(bus.address()), qorvex::shell::kServerConnection);
  const int result = RUN_ALL_TESTS();
  // Closed while the bus is still running, after the last test has destroyed its service.
  QDBusConnection::disconnectFromBus(qorvex::shell::kServerConnection);
  return result;
}
