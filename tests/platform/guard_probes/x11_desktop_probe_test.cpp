// The X11 probe against a real X server (Xvfb). Without Xvfb on the machine these tests are
// skipped. There is no window manager, so the tests announce the active window on the root
// window themselves, as a window manager would.
#include "platform/linux/x11_desktop_probe.h"

#include "core/guard/guard_sampler.h"
#include "platform/linux/procfs_process_table.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// Searches the folders of PATH in order for an executable entry. Empty entries are skipped,
// although a shell would take them as the current folder.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  std::size_t start = 0;
  // The bound includes the size itself because a trailing colon leaves start there: for "/bin:"
  // the second round starts at 5, finds an empty folder name and no further colon, and breaks.
  while (start <= dirs.size()) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

// Starts a program that ends with the test process, its output thrown away. Returns once
// the program runs (its exec succeeded), or 0 when it cannot.
pid_t spawn(const std::vector<std::string>& argv, int keep_fd = -1) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int exec_pipe[2];
  // The pipe reports how exec went. A successful exec closes the child's write end, so the parent
  // reads end of file; a failed one leaves the child running to write a single byte.
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) return 0;
  // Taken before the fork so that the child can compare it with getppid().
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that ends after prctl. If the parent was gone before
    // that, the child has been given a new parent and must leave by itself.
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    // Clears close-on-exec so that the started program inherits this descriptor. Only the child's
    // copy changes, since the flag belongs to each process's own descriptor table.
    if (keep_fd >= 0) ::fcntl(keep_fd, F_SETFD, 0);
    ::execvp(args[0], args.data());
    const char failed = 1;
    (void)!::write(exec_pipe[1], &failed, 1);
    ::_exit(127);
  }
  ::close(exec_pipe[1]);
  char failed = 0;
  // The parent has to close its own write end before this read, or end of file would never come
  // and a successful start would block here.
  const bool exec_failed = pid < 0 || ::read(exec_pipe[0], &failed, 1) == 1;
  ::close(exec_pipe[0]);
  // A child whose exec failed has still to be collected, or it would stay behind as a zombie.
  if (pid > 0 && exec_failed) ::waitpid(pid, nullptr, 0);
  return exec_failed ? 0 : pid;
}

// Asks the process to end and waits until it has. Zero and negative ids are turned away first,
// because kill would take them as process groups rather than one process.
void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// An X server of the test's own; Xvfb writes its display number once it accepts clients.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // The server gets the pipe's write end by number, so spawn must keep that descriptor open
    // across exec. With -noreset the server does not reset itself when its last client
    // disconnects, as happens between tests.
    pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24"},
                 fds[1]);
    ::close(fds[1]);
    // Collects the digits up to the newline, so "5\n" becomes ":5". If the server dies first, the
    // read meets end of file, the name stays empty and SetUp reports it.
    std::string number;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() { stop(pid_); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

class X11DesktopProbeTest : public ::testing::Test {
 protected:
  // One server serves the whole suite. The pointer stays null where Xvfb is missing, which is what
  // SetUp takes as the reason to skip.
  static void SetUpTestSuite() {
    if (on_path("Xvfb")) server_ = new Xvfb;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!server_) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    d_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(d_, nullptr);
    root_ = DefaultRootWindow(d_);
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when there is no connection to clean up.
    if (d_) {
      // A property on the root window outlives the client that set it. Left in place, it would
      // give the next test an active window it never announced.
      XDeleteProperty(d_, root_, atom("_NET_ACTIVE_WINDOW"));
      XCloseDisplay(d_);
    }
  }

  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

  Window make_window() {
    Window w = XCreateSimpleWindow(d_, root_, 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(d_, w);
    return w;
  }
  void set_utf8_title(Window w, const std::string& title) {
    XChangeProperty(d_, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  }
  void set_text(Window w, Atom property, Atom type, const std::string& text) {
    XChangeProperty(d_, w, property, type, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
  }
  void set_compound_text_name(Window w, const std::string& utf8) {
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty text{};
    // A positive result counts characters that could not be converted, so demanding Success also
    // rules out a title that lost letters on the way.
    ASSERT_EQ(Xutf8TextListToTextProperty(d_, list, 1, XCompoundTextStyle, &text), Success);
    ASSERT_EQ(text.encoding, atom("COMPOUND_TEXT"));
    XSetWMName(d_, w, &text);
    XFree(text.value);
  }
  void set_pid(Window w, unsigned long pid) {
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits. Passing
    // the address of a 32-bit integer would make it read too far.
    long value = static_cast<long>(pid);
    XChangeProperty(d_, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  }
  void announce_active(Window w) {
    long value = static_cast<long>(w);
    XChangeProperty(d_, root_, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    // The probe reads over a connection of its own, so the server must have handled everything
    // sent on this one first. XSync waits for that, which is why tests set titles and ids before
    // they announce the window.
    XSync(d_, False);
  }

  static Xvfb* server_;
  Display* d_ = nullptr;
  Window root_ = 0;
};

Xvfb* X11DesktopProbeTest::server_ = nullptr;

TEST_F(X11DesktopProbeTest, ReadsTheAnnouncedActiveWindow) {
  Window w = make_window();
  set_utf8_title(w, "Instagram — Проверка 😀");
  set_pid(w, 4242);
  announce_active(w);

  X11DesktopProbe probe(server_->display());
  auto active = probe.active_window();
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->id, w);
  EXPECT_EQ(active->pid, 4242u);
  EXPECT_EQ(probe.window_title(w), "Instagram — Проверка 😀");
  EXPECT_TRUE(probe.idle_milliseconds().has_value()) << "Xvfb has the screen-saver extension";
}

TEST_F(X11DesktopProbeTest, FallsBackToTheOldTitleProperty) {
  Window w = make_window();
  // The single byte e9 is é in Latin-1 but not valid UTF-8 here, so the probe has to convert the
  // text, not just copy it.
  XStoreName(d_, w, "Caf\xe9 Instagram");  // WM_NAME as Latin-1 STRING
  announce_active(w);
  X11DesktopProbe probe(server_->display());
  EXPECT_EQ(probe.window_title(w), "Café Instagram");
  EXPECT_EQ(probe.active_window()->pid, 0u) << "no _NET_WM_PID";
}

TEST_F(X11DesktopProbeTest, WindowsNamedOnlyByTheOldPropertyAreRead) {
  struct Case {
    const char* name;
    std::function<void(Window)> set_title;
    std::string expected;
  };
  const Case cases[] = {
      {"COMPOUND_TEXT with Cyrillic",
       [&](Window w) { set_compound_text_name(w, "Приватный просмотр - Café 😀"); },
       "Приватный просмотр - Café 😀"},
      {"UTF8_STRING", [&](Window w) { set_text(w, XA_WM_NAME, atom("UTF8_STRING"), "Инкогнито"); }, "Инкогнито"},
      {"empty _NET_WM_NAME",
       [&](Window w) {
         // The newer property exists but is empty, which must count as no title and lead on to
         // WM_NAME.
         set_utf8_title(w, "");
         XStoreName(d_, w, "Instagram");
       },
       "Instagram"},
      {"_NET_WM_NAME that is not UTF8_STRING",
       [&](Window w) {
         // The two properties hold different texts, so the result shows which one was read: the
         // wrongly typed "Private" has to be passed over.
         set_text(w, atom("_NET_WM_NAME"), XA_STRING, "Private");
         XStoreName(d_, w, "Instagram");
       },
       "Instagram"},
      {"no name at all", [](Window) {}, ""},
  };
  // The same probe answers for all the windows, so a title carried over from one would show in the
  // next, most plainly in the last case, which has none.
  X11DesktopProbe probe(server_->display());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w = make_window();
    c.set_title(w);
    announce_active(w);
    EXPECT_EQ(probe.window_title(w), c.expected);
    XDestroyWindow(d_, w);
  }
}

TEST_F(X11DesktopProbeTest, NoAnnouncedWindowIsNoActiveWindow) {
  X11DesktopProbe probe(server_->display());
  EXPECT_FALSE(probe.active_window().has_value());
  // Here the property exists and holds the id zero, unlike the first check, where it is absent.
  // Both mean that no window is active.
  announce_active(None);
  EXPECT_FALSE(probe.active_window().has_value());
}

TEST_F(X11DesktopProbeTest, VanishedWindowIsAnAnswerNotTheEndOfTheProcess) {
  Window w = make_window();
  set_utf8_title(w, "Instagram");
  set_pid(w, 77);
  announce_active(w);
  // The root window still names the destroyed window, so its id is reported while its process id
  // and title can't be read. Such requests raise BadWindow, and Xlib's default handler would end
  // the process on it.
  XDestroyWindow(d_, w);
  XSync(d_, False);

  X11DesktopProbe probe(server_->display());
  auto active = probe.active_window();
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->pid, 0u);
  EXPECT_EQ(probe.window_title(w), "");
  EXPECT_TRUE(probe.idle_milliseconds().has_value()) << "the connection survives the errors";
}

TEST(X11DesktopProbeWithoutServer, AnswersNothing) {
  X11DesktopProbe probe(":9876");
  EXPECT_FALSE(probe.active_window().has_value());
  EXPECT_FALSE(probe.idle_milliseconds().has_value());
  EXPECT_EQ(probe.window_title(1), "");
}

// The whole Linux path of one sample: a process whose program file is named "firefox"
// owns the active window, and there is no accessibility service, so the title decides.
TEST_F(X11DesktopProbeTest, SamplesOfRealWindowsAndProcesses) {
  struct Case {
    const char* name;
    std::function<void(Window)> set_title;
    bool instagram;
    bool private_window;
  };
  // Both titles contain "Instagram"; in the second the private-window wording wins, so only
  // private_window is expected to be set.
  const Case cases[] = {
      {"Instagram", [&](Window w) { set_utf8_title(w, "Instagram — Mozilla Firefox"); }, true, false},
      {"private window named only by WM_NAME",
       [&](Window w) { set_compound_text_name(w, "Instagram - Приватный просмотр"); }, false, true},
  };
  testing::ScratchDir dir;
  // The process table takes a program's name from its file, so a copy of sleep under this name
  // passes for the browser.
  const fs::path program = dir / "firefox";
  fs::copy_file("/bin/sleep", program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // spawn returns only after exec has succeeded. Any earlier, the child's exe link would still
    // point at the test program.
    const pid_t browser = spawn({program.string(), "30"});
    ASSERT_GT(browser, 0);
    Window w = make_window();
    c.set_title(w);
    set_pid(w, static_cast<unsigned long>(browser));
    announce_active(w);

    X11DesktopProbe desktop(server_->display());
    ProcfsProcessTable processes;
    GuardSampler sampler(desktop, processes, nullptr);
    GuardSample got = sampler.sample({"firefox"});
    // The process has to live until the sample is taken, since the sampler looks it up in the real
    // /proc.
    stop(browser);
    EXPECT_EQ(got.browser, "firefox");
    EXPECT_EQ(got.foreground_pid, static_cast<uint32_t>(browser));
    EXPECT_EQ(got.instagram, c.instagram);
    EXPECT_EQ(got.private_window, c.private_window);
    EXPECT_TRUE(got.readable);
  }
}

}  // namespace
}  // namespace qorvex
