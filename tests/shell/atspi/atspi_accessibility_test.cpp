// The AT-SPI probe against a private D-Bus daemon on which the test serves a fake
// accessibility bus (org.a11y.Bus and the registry) and a fake browser's accessible tree.
// The fake browser is this process, so its windows belong to getpid(). Skipped when
// dbus-daemon is not installed.
#include "shell/guard/atspi_accessibility.h"

#include "core/guard/guard_sampler.h"
#include "shell/guard/atspi_ref.h"
#include "support/scratch_dir.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

namespace qorvex::shell {
namespace {

// GetRole sends these numbers as they are, so they have to agree with the role numbers of AT-SPI
// itself.
constexpr uint32_t kApplication = 75, kFrame = 23, kPanel = 39, kToolBar = 63, kPushButton = 43,
                   kToggleButton = 62, kEntry = 79, kComboBox = 11, kDocumentWeb = 95, kLabel = 29;
// These are bit positions in a 64-bit state set, which GetState sends as two 32-bit words. Both
// bits fall in the low word, as 2 and 128.
constexpr uint64_t kActive = 1ull << 1, kEditable = 1ull << 7;

// The registry and the browser both have a root at this path; the connection a call is addressed
// to tells them apart.
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");

// A private bus; dbus-daemon prints its address once it accepts connections.
class PrivateBus {
 public:
  PrivateBus() {
    const auto config = dir_ / "bus.conf";
    // The temporary stream is closed at the end of this statement, so the configuration is
    // complete on disk before the daemon is started. The socket is placed in the scratch directory
    // as well.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir_.path().string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    int fds[2];
    // Both ends close on exec, and the child lifts that flag from the write end alone, so the
    // daemon inherits just the end it prints to. If the pipe fails, the address stays empty, which
    // the users of this class check for.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // The death signal covers a parent that dies after prctl. One that died earlier would send
      // none, so the child compares its parent with the id taken before the fork and leaves if it
      // has changed.
      if (::getppid() != parent) ::_exit(127);
      ::fcntl(fds[1], F_SETFD, 0);
      const int null = ::open("/dev/null", O_WRONLY);  // keeps the daemon's notices out of the test output
      ::dup2(null, STDERR_FILENO);
      const std::string config_arg = "--config-file=" + config.string();
      // The daemon is told the number of the inherited descriptor and writes its address there. If
      // it cannot be executed, the child exits and the pipe closes with nothing written.
      const std::string print_arg = "--print-address=" + std::to_string(fds[1]);
      ::execlp("dbus-daemon", "dbus-daemon", config_arg.c_str(), print_arg.c_str(), "--nofork", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    // The read blocks until the daemon has printed its line. The parent's own write end is closed
    // beforehand, because otherwise a daemon that died early would leave this read waiting forever
    // instead of seeing the end of the pipe.
    std::string address;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') address += c;
    ::close(fds[0]);
    address_ = QString::fromStdString(address);
  }
  ~PrivateBus() {
    // The guard matters, because kill() with 0 would signal the test's own process group and with
    // -1 nearly every process of the user. Waiting for the child means the daemon has ended before
    // dir_ is destroyed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const QString& address() const { return address_; }

 private:
  qorvex::testing::ScratchDir dir_;
  pid_t pid_ = 0;
  QString address_;
};

// The tests fill this by position, as role, name, children, text, states, so the order of the
// fields must not change. A node without text answers GetText with an error, which differs from a
// node whose text is empty.
struct FakeNode {
  uint32_t role = kPanel;
  QString name;
  std::vector<QString> children;  // paths
  std::optional<QString> text;
  uint64_t states = 0;
};

// Serves objects under one path prefix; runs on the main thread.
class FakeObjects : public QDBusVirtualObject {
 public:
  std::map<QString, FakeNode> nodes;
  // Asked before the nodes are looked up. It returns true when it has answered the message itself,
  // and false to let the lookup go on.
  std::function<bool(const QDBusMessage&, const QDBusConnection&)> extra;

  QString introspect(const QString&) const override { return {}; }

  // Returning true tells Qt that the message is dealt with, so every branch here sends its own
  // reply or error first. A caller left without either would wait until its call timed out.
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (extra && extra(m, bus)) return true;
    auto found = nodes.find(m.path());
    if (found == nodes.end()) {
      // A node erased from the map ends up here, which is how the tests make a field disappear
      // under a probe that still holds it.
      bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), m.path()));
      return true;
    }
    const FakeNode& node = found->second;
    const QString member = m.member();
    QVariant answer;
    if (member == "GetChildren") {
      QList<AtspiRef> refs;
      // A reference is a bus name together with a path. The name is that of the connection serving
      // the node, so a child belongs to the same fake program as its parent.
      for (const QString& child : node.children) refs.append(AtspiRef{bus.baseService(), QDBusObjectPath(child)});
      answer = QVariant::fromValue(refs);
    } else if (member == "GetRole") {
      answer = QVariant::fromValue(node.role);
    } else if (member == "GetState") {
      // The low word goes first: an active frame answers {2, 0}.
      answer = QVariant::fromValue(QList<uint>{uint(node.states & 0xFFFFFFFFu), uint(node.states >> 32)});
    } else if (member == "Get" && m.arguments().value(1).toString() == "Name") {
      // Property values travel inside a variant, hence the extra wrapping. The property's name is
      // the second argument of Get; the interface in the first is not looked at.
      answer = QVariant::fromValue(QDBusVariant(node.name));
    } else if (member == "GetText" && node.text) {
      // The range in the request is ignored and the whole text is returned.
      answer = *node.text;
    } else {
      bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
      return true;
    }
    bus.send(m.createReply(QVariantList{answer}));
    return true;
  }
};

class AtspiAccessibilityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qorvex::testing::test_app<QCoreApplication>();
    // Qt can only marshal these types once they are registered, so this comes before any test
    // connects. The list of uint is what GetState answers with.
    register_atspi_types();
    qDBusRegisterMetaType<QList<uint>>();
  }

  void SetUp() override {
    // Skipping comes before anything is created, so TearDown must cope with connections that were
    // never made.
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 && ::access("/bin/dbus-daemon", X_OK) != 0)
      GTEST_SKIP() << "dbus-daemon is not installed";
    bus_ = std::make_unique<PrivateBus>();
    ASSERT_FALSE(bus_->address().isEmpty()) << "dbus-daemon did not start";

    // Two named connections to the one daemon have different unique names, so the registry and the
    // browser look like separate peers. Both are held by this process, which is why the browser's
    // process id is getpid().
    registry_bus_.emplace(QDBusConnection::connectToBus(bus_->address(), QStringLiteral("fake-registry")));
    app_bus_.emplace(QDBusConnection::connectToBus(bus_->address(), QStringLiteral("fake-browser")));
    ASSERT_TRUE(registry_bus_->isConnected() && app_bus_->isConnected());

    // GetAddress returns the address of this same daemon, so one bus plays both the session bus
    // and the accessibility bus. The registry's root lists one program, the browser; other calls
    // fall through to the registry's empty node map and get UnknownObject.
    registry_.extra = [this](const QDBusMessage& m, const QDBusConnection& bus) {
      if (m.member() == "GetAddress") {
        bus.send(m.createReply(QVariantList{bus_->address()}));
        return true;
      }
      if (m.member() == "GetChildren" && m.path() == kRoot) {
        QList<AtspiRef> programs{AtspiRef{app_bus_->baseService(), QDBusObjectPath(kRoot)}};
        bus.send(m.createReply(QVariantList{QVariant::fromValue(programs)}));
        return true;
      }
      return false;
    };
    ASSERT_TRUE(registry_bus_->registerService(QStringLiteral("org.a11y.Bus")));
    ASSERT_TRUE(registry_bus_->registerService(QStringLiteral("org.a11y.atspi.Registry")));
    // With SubPath one handler receives the calls for all paths below the prefix, so nodes can be
    // added or erased later without registering anything again.
    ASSERT_TRUE(registry_bus_->registerVirtualObject(QStringLiteral("/org/a11y"), &registry_,
                                                     QDBusConnection::SubPath));
    ASSERT_TRUE(app_bus_->registerVirtualObject(QStringLiteral("/org/a11y/atspi/accessible"), &browser_,
                                                QDBusConnection::SubPath));
  }

  void TearDown() override {
    // Qt keeps connections by name for the whole process. Dropping the names lets the next test
    // use them again for its own daemon.
    if (registry_bus_) QDBusConnection::disconnectFromBus(QStringLiteral("fake-registry"));
    if (app_bus_) QDBusConnection::disconnectFromBus(QStringLiteral("fake-browser"));
  }

  // Runs `body` on a thread of its own, as the guard's thread would, while this thread
  // serves the fake objects.
  void on_guard_thread(const std::function<void()>& body) {
    QEventLoop loop;
    // The probe's calls are answered by this thread's event loop, so running the body here would
    // leave it waiting for itself. A failed ASSERT_ inside the body leaves just that lambda, and
    // the quit below is still posted.
    std::thread worker([&] {
      body();
      // The quit is queued and not called directly: if the body finishes before exec() has begun,
      // a direct quit would be lost and the loop would run on for good.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
  }
  // From the guard's thread: changes the fake tree on the thread that serves it.
  void on_main(const std::function<void()>& change) {
    // The worker waits until the change is done, and the main loop makes it between two messages,
    // so the node map is touched by one thread only. Calling this from the main thread would
    // deadlock.
    QMetaObject::invokeMethod(qApp, change, Qt::BlockingQueuedConnection);
  }

  void add(const QString& path, FakeNode node) { browser_.nodes[path] = std::move(node); }
  static QString at(const char* name) { return QStringLiteral("/org/a11y/atspi/accessible/") + name; }

  // A browser window: page content first (with a field of its own), then the toolbar.
  void browser_window(const char* frame, QString title, uint64_t states, QString address) {
    // Parts are named after their frame, as in front_address or front_avatar, and the tests use
    // these paths to change or erase a single part.
    const QString f = at(frame);
    const auto p = [&](const char* part) { return f + "_" + part; };
    // The page comes before the toolbar, so a search that took the first entry in the tree would
    // return "page text". The states apply to the frame alone.
    add(f, {kFrame, title, {p("doc"), p("toolbar")}, std::nullopt, states});
    add(p("doc"), {kDocumentWeb, "Page", {p("pagefield"), p("pagebutton")}});
    add(p("pagefield"), {kEntry, "Search this page", {}, QStringLiteral("page text")});
    add(p("pagebutton"), {kPushButton, "Incognito page button"});
    // The order here is the order in which button names are expected. The label, which is no
    // button, and the page's button both contain "Incognito", so reading names too widely would
    // show up in the results.
    add(p("toolbar"), {kToolBar, "", {p("back"), p("label"), p("reload"), p("address"), p("avatar")}});
    add(p("back"), {kPushButton, "Back"});
    add(p("label"), {kLabel, "Incognito label"});
    add(p("reload"), {kPushButton, "Reload"});
    add(p("address"), {kEntry, "Address and search bar", {}, address});
    add(p("avatar"), {kToggleButton, "Profile"});
  }

  // The fake tree knows no window ids, so the number is arbitrary; the process id is what ties the
  // window to the fake browser.
  ActiveWindow this_process_window() const { return ActiveWindow{0x1234, static_cast<uint32_t>(::getpid())}; }

  // Declared first, so it is destroyed last and the daemon outlives the connections and the
  // objects served on it.
  std::unique_ptr<PrivateBus> bus_;
  std::optional<QDBusConnection> registry_bus_;
  std::optional<QDBusConnection> app_bus_;
  FakeObjects registry_;
  FakeObjects browser_;
};

TEST_F(AtspiAccessibilityTest, WithoutAnAccessibilityBusThereIsNoService) {
  // A daemon on which nobody owns org.a11y.Bus, unlike the fixture's own. The second probe below
  // is given an address where no daemon listens at all.
  PrivateBus bare;
  ASSERT_FALSE(bare.address().isEmpty());
  // Both start as true, so the test fails if the body never stores a result.
  bool bare_connects = true;
  bool unreachable_connects = true;
  on_guard_thread([&] {
    AtspiAccessibilityProbe on_bare_bus(bare.address());
    bare_connects = on_bare_bus.connect();
    AtspiAccessibilityProbe unreachable(QStringLiteral("unix:path=/nonexistent/bus"));
    unreachable_connects = unreachable.connect();
  });
  EXPECT_FALSE(bare_connects);
  EXPECT_FALSE(unreachable_connects);
}

TEST_F(AtspiAccessibilityTest, FindsTheAddressBarOfTheActiveFrameOutsidePageContent) {
  // The inactive frame is listed first and the title asked for below fits neither, so the active
  // state is all that can lead to the right one.
  add(kRoot, {kApplication, "chromium", {at("other"), at("front")}});
  browser_window("other", "Other - Chromium", 0, "example.org");
  browser_window("front", "Front - Chromium", kActive, "https://www.instagram.com/");

  on_guard_thread([&] {
    AtspiAccessibilityProbe probe(bus_->address());
    ASSERT_TRUE(probe.connect());
    auto window = probe.window(this_process_window(), "a title that matches no frame");
    ASSERT_TRUE(window);
    auto bar = window->find_address_bar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->current_text(), "https://www.instagram.com/");
    on_main([&] { browser_.nodes[at("front_address")].text = QStringLiteral("example.org/каталог"); });
    EXPECT_EQ(bar->current_text(), "example.org/каталог") << "the kept field is read afresh";

    EXPECT_EQ(window->button_names(64), (std::vector<std::string>{"Back", "Reload", "Profile"}))
        << "toolbar buttons in tree order; the page's own are not looked at";
    // The argument is an upper limit: two of the three toolbar buttons come back, the first ones
    // in tree order.
    EXPECT_EQ(window->button_names(2), (std::vector<std::string>{"Back", "Reload"}));

    on_main([&] { browser_.nodes.erase(at("front_address")); });
    EXPECT_EQ(bar->current_text(), std::nullopt) << "a field that went away is unreadable";
  });
}

TEST_F(AtspiAccessibilityTest, ChoosesTheFrameByTitleWhenNoneIsActive) {
  add(kRoot, {kApplication, "firefox", {at("a"), at("b")}});
  browser_window("a", "First — Mozilla Firefox", 0, "first.example");
  browser_window("b", "Second — Mozilla Firefox", 0, "second.example");
  on_guard_thread([&] {
    AtspiAccessibilityProbe probe(bus_->address());
    ASSERT_TRUE(probe.connect());
    auto second = probe.window(this_process_window(), "Second — Mozilla Firefox");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->find_address_bar()->current_text(), "second.example");
    // With several frames and no match there is no falling back to the first; a single frame, as
    // in the next test, is accepted whatever its title.
    EXPECT_EQ(probe.window(this_process_window(), "Third"), nullptr) << "several frames, none fits";
    EXPECT_EQ(probe.window(ActiveWindow{0x1234, 1}, "Second — Mozilla Firefox"), nullptr) << "another process";
    EXPECT_EQ(probe.window(ActiveWindow{0x1234, 0}, "Second — Mozilla Firefox"), nullptr) << "no process id";
  });
}

TEST_F(AtspiAccessibilityTest, EditableComboBoxServesAsAddressBar) {
  add(kRoot, {kApplication, "firefox", {at("only")}});
  add(at("only"), {kFrame, "Mozilla Firefox", {at("menu"), at("urlbar")}});
  // This box comes first and has text, but it lacks the editable state, so it must be passed over
  // in favour of the address box.
  add(at("menu"), {kComboBox, "Zoom", {}, QStringLiteral("100%")});
  add(at("urlbar"), {kComboBox, "Search or enter address", {}, QStringLiteral("instagram.com/direct"), kEditable});
  on_guard_thread([&] {
    AtspiAccessibilityProbe probe(bus_->address());
    ASSERT_TRUE(probe.connect());
    auto window = probe.window(this_process_window(), "not the frame's name");
    ASSERT_TRUE(window) << "the only frame of the process";
    auto bar = window->find_address_bar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->current_text(), "instagram.com/direct");
  });
}

// A scripted desktop whose active window belongs to this process, posing as Chromium.
class ThisProcessDesktop final : public DesktopProbe, public ProcessTable {
 public:
  // Changed by the test between two samples, to stand for another page in the browser.
  std::string title = "Chromium";
  // Zero idle time means that the user has just been active.
  std::optional<uint64_t> idle_milliseconds() override { return 0; }
  std::optional<ActiveWindow> active_window() override {
    return ActiveWindow{0x1234, static_cast<uint32_t>(::getpid())};
  }
  std::string window_title(uint64_t) override { return title; }
  Result<std::string> image_path(uint32_t pid) override {
    // The desktop knows one process, and any other id gets an error instead of Chromium's path.
    if (pid != static_cast<uint32_t>(::getpid())) return make_error("NO_PROCESS");
    return std::string("/usr/lib/chromium/chromium");
  }
  Result<std::vector<RunningProcess>> list() override { return std::vector<RunningProcess>{}; }
};

TEST_F(AtspiAccessibilityTest, SamplerJudgesByTheAddressBarAndTheButtons) {
  add(kRoot, {kApplication, "chromium", {at("front")}});
  browser_window("front", "Chromium", kActive, "https://www.instagram.com/explore/");
  ThisProcessDesktop desktop;
  on_guard_thread([&] {
    AtspiAccessibilityProbe probe(bus_->address());
    ASSERT_TRUE(probe.connect());
    // The desktop is passed twice because it fills two roles, the source of the active window and
    // the table of processes.
    GuardSampler sampler(desktop, desktop, &probe);
    GuardSample got = sampler.sample({"chrome"});
    EXPECT_EQ(got.browser, "chrome");
    EXPECT_TRUE(got.instagram) << "the title does not name Instagram; the address does";
    EXPECT_TRUE(got.readable);
    EXPECT_FALSE(got.private_window);

    // A new window (new id) whose avatar button names the private mode.
    on_main([&] { browser_.nodes[at("front_avatar")].name = QStringLiteral("Incognito"); });
    desktop.title = "New Tab - Chromium";
    // active_window() still reports the same id, so a second sampler stands in for the new window;
    // it holds nothing from the first sample.
    GuardSampler fresh(desktop, desktop, &probe);
    got = fresh.sample({"chrome"});
    EXPECT_TRUE(got.private_window);
    // The fake address field still holds the Instagram address from above, yet a sample marked
    // private is expected not to be marked as Instagram.
    EXPECT_FALSE(got.instagram);
  });
}

}  // namespace
}  // namespace qorvex::shell
