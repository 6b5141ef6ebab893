/*
 * Drives FocusGuard, and the commands registered on top of it, with scripted fakes while callers
 * wait on a clock that the test moves by hand. A test sets up the desktop, process and
 * accessibility fakes, asks for a sample, then compares the answer and the counters left in the
 * fakes. Gate and the fake clock together fix the interleaving: the guard thread is known to be
 * held and the caller known to be waiting before time moves. The command tests send JSON through a
 * dispatcher and collect the reply through a future.
 */
#include "core/guard/focus_guard.h"

#include "core/dispatch/dispatcher.h"
#include "core/guard/guard_commands.h"
#include "core/guard/guard_fakes.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <pthread.h>
#include <system_error>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using testing::FakeAccessibility;
using testing::FakeClock;
using testing::FakeDesktop;
using testing::FakeField;
using testing::FakeProcesses;

// Holds the guard thread inside a sample until the test opens it.
class Gate {
 public:
  // Counts the arrival before it blocks, so await_held can tell that the sample is really under
  // way. Once open_ is set it stays set, and later calls pass straight through.
  void hold() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void await_held(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  // Signals both an arrival and the opening. The two kinds of waiter check different predicates,
  // hence notify_all.
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

class FocusGuardTest : public ::testing::Test {
 protected:
  // Title and address bar disagree on purpose: the title says Instagram, the bar shows
  // example.org, so the instagram flag reveals which of the two was used.
  FocusGuardTest() {
    processes_.paths = {{300, "/usr/lib/chromium/chromium"}};
    desktop_.idle_ms = 3'000;
    desktop_.show(9, 300, "Instagram - Chromium");
    auto bar = std::make_shared<FakeField>();
    bar->text = "https://example.org/";
    // The key must equal the window id given to show(); without an entry the fake hands out no
    // tree.
    accessibility_.windows[9].address_bar = bar;
  }

  FakeDesktop desktop_;
  FakeProcesses processes_;
  FakeAccessibility accessibility_;
  FakeClock clock_;
  const std::vector<std::string> chrome_{"chrome"};
};

TEST_F(FocusGuardTest, AnswersFromItsOwnNamedThread) {
  std::string thread_name;
  // Runs inside active_window(), so on whichever thread takes the sample.
  desktop_.on_active_window = [&] {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
  };
  FocusGuard guard(desktop_, processes_, accessibility_, clock_);
  GuardSample got = guard.request_sample(chrome_);
  EXPECT_EQ(got.browser, "chrome");
  EXPECT_FALSE(got.instagram) << "the address bar, not the title, decides";
  EXPECT_TRUE(got.readable);
  EXPECT_EQ(got.idle_seconds, 3u);
  EXPECT_EQ(got.foreground_pid, 300u);
  EXPECT_EQ(thread_name, "qorvex-focus-gu") << "the kernel keeps 15 bytes of the name";
  guard.request_sample(chrome_);
  EXPECT_EQ(accessibility_.connects, 1) << "the service is reached once, by the thread";
}

TEST_F(FocusGuardTest, WithoutAnAccessibilityServiceTheTitleDecides) {
  accessibility_.reachable = false;
  FocusGuard guard(desktop_, processes_, accessibility_, clock_);
  // Reading the bar would give false here, so true proves that the title was used.
  EXPECT_TRUE(guard.request_sample(chrome_).instagram);
  EXPECT_TRUE(guard.request_sample(chrome_).instagram);
  EXPECT_EQ(accessibility_.connects, 1) << "title-only mode is kept, not retried";
  EXPECT_EQ(accessibility_.window_lookups, 0);
}

TEST_F(FocusGuardTest, CallerWaitsAtMostTheAnswerLimit) {
  Gate gate;
  desktop_.on_active_window = [&] { gate.hold(); };
  FocusGuard guard(desktop_, processes_, accessibility_, clock_);
  auto late = std::async(std::launch::async, [&] { return guard.request_sample(chrome_); });
  // Both waits must come before the clock moves: the first shows that the sample is running, the
  // second that the caller has fixed its deadline. A deadline taken after an advance would lie
  // later than the steps below reach.
  gate.await_held(1);
  clock_.await_waiters(1);
  clock_.advance(kGuardAnswerLimit - 1ms);
  EXPECT_EQ(late.wait_for(0s), std::future_status::timeout) << "still within the limit";
  clock_.advance(1ms);
  // The gate is still shut at this point, so the empty sample can only come from the deadline.
  EXPECT_EQ(late.get(), GuardSample{}) << "no answer in time: the empty sample";

  desktop_.on_active_window = nullptr;
  gate.open();  // the held sample finishes; its answer has nobody to go to
  GuardSample next = guard.request_sample(chrome_);
  EXPECT_EQ(next.browser, "chrome");
  EXPECT_EQ(desktop_.active_window_calls, 2);
}

TEST_F(FocusGuardTest, QueuedRequestsAreAnsweredInTurnEvenWhenTheirCallersGaveUp) {
  Gate gate;
  // held++ yields 0 once, so only the first sample blocks.
  std::atomic<int> held{0};
  desktop_.on_active_window = [&] {
    if (held++ == 0) gate.hold();
  };
  FocusGuard guard(desktop_, processes_, accessibility_, clock_);
  auto first = std::async(std::launch::async, [&] { return guard.request_sample(chrome_); });
  gate.await_held(1);
  auto second = std::async(std::launch::async, [&] { return guard.request_sample(chrome_); });
  // The clock stands still between the two calls, so both deadlines are equal and a single advance
  // passes them both.
  clock_.await_waiters(2);
  clock_.advance(kGuardAnswerLimit);
  EXPECT_EQ(first.get(), GuardSample{});
  EXPECT_EQ(second.get(), GuardSample{});

  gate.open();
  // Nobody advances the clock during this call, so it cannot time out while the backlog is worked
  // off. Its answer comes after the two older ones, which makes the count of 3 exact.
  GuardSample third = guard.request_sample(chrome_);
  EXPECT_EQ(third.browser, "chrome");
  EXPECT_EQ(desktop_.active_window_calls, 3) << "the abandoned requests were still computed";
}

TEST_F(FocusGuardTest, ThreadThatCannotStartIsTriedAgainByTheNextSample) {
  int starts = 0;
  // Throws on the first call the error std::thread gives when the system has no threads to spare,
  // and starts a real thread after that.
  auto starter = [&](std::function<void()> body) -> std::thread {
    if (++starts == 1) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  FocusGuard guard(desktop_, processes_, accessibility_, clock_, starter);
  EXPECT_EQ(guard.request_sample(chrome_), GuardSample{});
  EXPECT_EQ(guard.request_sample(chrome_).browser, "chrome");
  EXPECT_EQ(guard.request_sample(chrome_).browser, "chrome");
  EXPECT_EQ(starts, 2) << "one thread once started";
}

TEST_F(FocusGuardTest, FailingSampleAnswersEmptyAndTheThreadCarriesOn) {
  // Thrown on the guard thread, where an uncaught exception would end the whole process.
  desktop_.on_active_window = [] { throw std::runtime_error("display went away"); };
  FocusGuard guard(desktop_, processes_, accessibility_, clock_);
  EXPECT_EQ(guard.request_sample(chrome_), GuardSample{});
  desktop_.on_active_window = nullptr;
  EXPECT_EQ(guard.request_sample(chrome_).browser, "chrome");
}

TEST_F(FocusGuardTest, ManyCallersEachGetTheirOwnAnswer) {
  FocusGuard guard(desktop_, processes_, accessibility_, clock_);
  std::vector<std::future<GuardSample>> answers;
  for (int i = 0; i < 8; ++i) {
    // The front window is Chromium, so odd callers get a browser and even ones, asking for
    // firefox, get none. Swapped answers would show up as a browser at the wrong index.
    std::vector<std::string> enabled = i % 2 ? chrome_ : std::vector<std::string>{"firefox"};
    // The list is copied into the lambda because it dies with this loop pass.
    answers.push_back(std::async(std::launch::async, [&guard, enabled] { return guard.request_sample(enabled); }));
  }
  for (int i = 0; i < 8; ++i) {
    GuardSample got = answers[i].get();
    EXPECT_EQ(got.browser.has_value(), i % 2 == 1) << i;
    EXPECT_EQ(got.foreground_pid, 300u);
  }
}

// Sets up the path of a command from dispatcher to guard. Members are declared in order of
// dependence, so the dispatcher and the pool are destroyed before the guard and the services.
class GuardCommandsTest : public FocusGuardTest {
 protected:
  struct Answer {
    bool ok;
    std::string text;
  };
  // Turns the callback of dispatch into a plain return value: the callback fills the promise and
  // get() blocks until it has. The promise lives in this stack frame, which stays until the answer
  // arrives.
  Answer call(std::string_view name, std::string_view args) {
    std::promise<Answer> promise;
    auto future = promise.get_future();
    const bool handled = dispatcher_.dispatch(name, args, CallContext{"main"}, [&promise](CommandResult r) {
      promise.set_value(r.ok() ? Answer{true, r.value().dump()} : Answer{false, r.error()});
    });
    EXPECT_TRUE(handled);
    return future.get();
  }

  FocusGuard guard_{desktop_, processes_, accessibility_, clock_};
  GuardServices services_{guard_, processes_};
  TaskPool pool_{2};
  Dispatcher dispatcher_{pool_};
};

TEST_F(GuardCommandsTest, SampleAnswersItsSixKeysInOrder) {
  register_guard_commands(dispatcher_, services_);
  accessibility_.windows[9].address_bar->text = "instagram.com/explore";
  Answer got = call("guard_sample", R"({"enabled":["chrome","nonsense"]})");
  ASSERT_TRUE(got.ok) << got.text;
  // Comparing the dumped text pins the key order as well as the values.
  EXPECT_EQ(got.text,
            R"({"browser":"chrome","instagram":true,"privateWindow":false,"idleSeconds":3,"readable":true,"foregroundPid":300})");
  got = call("guard_sample", R"({"enabled":[]})");
  EXPECT_EQ(got.text,
            R"({"browser":null,"instagram":false,"privateWindow":false,"idleSeconds":3,"readable":false,"foregroundPid":300})");
}

TEST_F(GuardCommandsTest, SampleRefusesArgumentsThatDoNotDecode) {
  register_guard_commands(dispatcher_, services_);
  Answer got = call("guard_sample", "{}");
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.text, "invalid args `enabled` for command `guard_sample`: command guard_sample missing required key enabled");
  got = call("guard_sample", R"({"enabled":"chrome"})");
  EXPECT_FALSE(got.ok);
  EXPECT_TRUE(got.text.starts_with("invalid args `enabled` for command `guard_sample`: ")) << got.text;
  EXPECT_EQ(desktop_.active_window_calls, 0) << "no sample is taken";
}

TEST_F(GuardCommandsTest, RunningBrowsersNeverAnswersAnError) {
  register_guard_commands(dispatcher_, services_);
  processes_.listing = {{10, "msedge"}, {20, "firefox"}, {30, "msedge"}};
  EXPECT_EQ(call("guard_running_browsers", "{}").text, R"(["edge","firefox"])");
  processes_.list_fails = true;
  EXPECT_EQ(call("guard_running_browsers", "{}").text, "[]");
  // A thrown exception is a separate path from a returned error. The fake checks list_throws
  // first, so list_fails may stay set.
  processes_.list_throws = true;
  Answer failed = call("guard_running_browsers", "{}");
  EXPECT_TRUE(failed.ok) << "a failed job answers the empty list";
  EXPECT_EQ(failed.text, "[]");
}

}  // namespace
}  // namespace qorvex
