/*
 * Checks which shutdown steps run, and in what order, for each way the program can end. QuitFlow
 * is driven by a request, a quit, the watchdog's expiry or the end of the event loop, and
 * RecordedSteps writes down the steps it calls for instead of doing them.
 */
#include "shell/quit_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorvex::shell {
namespace {

// Records each step; the watchdog's expiry is run by the test when it chooses.
class RecordedSteps : public QuitSteps {
 public:
  void start_watchdog(std::function<void()> expired) override {
    steps.push_back("start watchdog");
    // Empty until a request starts the watchdog; calling it before that would throw.
    watchdog = std::move(expired);
  }
  void release_device_port() override { steps.push_back("release device port"); }
  void stop_transfers() override { steps.push_back("stop transfers"); }
  void abort_http_work() override { steps.push_back("abort http work"); }
  void stop_second_starts() override { steps.push_back("stop second starts"); }
  void tell_page() override { steps.push_back("tell page"); }
  void end_event_loop() override { steps.push_back("end event loop"); }
  void save_window_state() override { steps.push_back("save window state"); }

  // Hands over the steps so far and empties the list, so the next check sees only what came after.
  std::vector<std::string> take() { return std::exchange(steps, {}); }

  std::vector<std::string> steps;
  std::function<void()> watchdog;
};

class QuitFlowTest : public ::testing::Test {
 protected:
  // `flow` is built from the flag and the steps, so both are declared before it.
  std::atomic<bool> quitting{false};
  RecordedSteps steps;
  QuitFlow flow{quitting, steps};
};

using Steps = std::vector<std::string>;

TEST_F(QuitFlowTest, TheRequestReleasesThePortBeforeThePageIsToldAndOnlyOnce) {
  flow.request();
  EXPECT_TRUE(quitting.load());
  EXPECT_EQ(steps.take(), (Steps{"start watchdog", "release device port", "stop second starts", "tell page"}));
  flow.request();
  EXPECT_EQ(steps.take(), Steps{}) << "a second request does nothing";
}

TEST_F(QuitFlowTest, EachWayOutReleasesThePort) {
  struct Case {
    const char* name;
    std::function<void()> act;
    Steps expected;
  };
  const Case cases[] = {
      {"the page's app_quit", [&] { flow.quit(); }, {"release device port", "end event loop"}},
      {"the watchdog", [&] { steps.watchdog(); }, {"release device port", "end event loop"}},
      // A transfer, and the HTTPS work, is stopped only once the page can no longer take
      // its answer; after that nothing is sent and nothing keeps the process alive.
      {"the loop's end", [&] { flow.on_loop_exit(); },
       {"save window state", "stop transfers", "abort http work", "release device port"}},
  };
  // The request gives the watchdog its callback, which the second case calls. Its own steps are
  // thrown away.
  flow.request();
  steps.take();
  // All cases run on the same flow, one after another, so the port is released again each time. A
  // real release_device_port must therefore bear repeated calls.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(steps.take(), c.expected);
  }
}

TEST_F(QuitFlowTest, AppQuitWithoutARequestStillQuits) {
  flow.quit();
  EXPECT_TRUE(quitting.load());
  // No page is told and no watchdog is started here: those steps belong to request().
  EXPECT_EQ(steps.take(), (Steps{"release device port", "end event loop"}));
}

}  // namespace
}  // namespace qorvex::shell
