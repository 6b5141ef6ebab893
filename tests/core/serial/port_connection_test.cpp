/*
 * Exercises open_and_identify and the link state SerialManager keeps, with a scripted opener in
 * place of real ports and a simulated clock in place of waiting. Connecting opens the port, sends
 * QORVEX:PING up to three times and either leaves a verified link or closes the port again. The
 * tests follow three things across such calls: the connection id, the OTA session flag that bars
 * new connections, and the log lines. The log is shared between tests, so it is emptied before
 * each fixture test.
 */
#include "core/serial/port_connection.h"

#include "captured_log.h"
#include "core/serial/line_exchange.h"
#include "scripted_port.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using testing::CapturedLog;
using testing::FakeClock;
using testing::ScriptedOpener;

class PortConnectionTest : public ::testing::Test {
 protected:
  // Lines left by an earlier test would otherwise appear in the exact log comparisons below. The
  // default device answers the ping; a test that wants another one replaces `answer` before
  // connecting.
  void SetUp() override {
    CapturedLog::installed().take();
    opener.answer = testing::answers_ping;
  }

  FakeClock clock;
  ScriptedOpener opener{clock};
  SerialManager manager{opener, clock};
};

TEST_F(PortConnectionTest, HandshakeGivesTheNewIdAndTheReplyAndVerifiesTheLink) {
  auto connected = open_and_identify(manager, "/dev/ttyACM0");
  ASSERT_TRUE(connected.ok()) << connected.error();
  // Compares the dumped text, so the field names and their order are fixed as well as the values.
  EXPECT_EQ(to_json(*connected).dump(), R"({"connectionId":1,"response":"QORVEX:PONG:1.3.0"})");
  EXPECT_EQ(opener.opened_paths, std::vector<std::string>{"/dev/ttyACM0"});
  auto status = manager.status_snapshot();
  EXPECT_TRUE(status.connected);
  EXPECT_EQ(status.path, "/dev/ttyACM0");
  EXPECT_EQ(status.evidence, "port=/dev/ttyACM0; connection=1; exclusive=true; verified=true");
  EXPECT_EQ(CapturedLog::installed().take(),
            std::vector<std::string>{"INFO qorvex_lib::serial connected to /dev/ttyACM0 (connection 1)"});
}

TEST_F(PortConnectionTest, AcceptedAndLostHandshakeReplies) {
  struct Case {
    const char* reply;
    bool accepted;
  };
  // The reply has to end right after PONG or go on with a colon; another character there, such as
  // X, a space or a semicolon, disqualifies it. Text in front of the prefix is tolerated.
  const Case cases[] = {{"QORVEX:PONG", true},       {"QORVEX:PONG:", true},        {"QORVEX:PONG:2.0.1-rc", true},
                        {"junk QORVEX:PONG", true},  {"QORVEX:PONGX", false},       {"QORVEX:PONG 1.3", false},
                        {"QORVEX:PONG;1.3", false},  {"QORVEX:PING", false}};
  for (const auto& c : cases) {
    // Capturing `c` by reference works because the function is replaced in each round before it is
    // used again.
    opener.answer = [&](const std::string& line) -> std::vector<std::string> {
      if (line == "QORVEX:PING") return {c.reply};
      return {};
    };
    auto connected = open_and_identify(manager, "/dev/ttyACM0");
    EXPECT_EQ(connected.ok(), c.accepted) << c.reply;
  }
}

TEST_F(PortConnectionTest, SilentDeviceFailsAfterThreeTimeOutsAndTwoPauses) {
  opener.answer = [](const std::string&) { return std::vector<std::string>{}; };
  auto connected = open_and_identify(manager, "/dev/ttyACM0");
  EXPECT_EQ(connected.error(), "IDENTIFY_FAILED: Qorvex did not answer the identity handshake.");
  // Three attempts of 1400 ms and two pauses of 200 ms make 4600 ms, with no pause after the last
  // attempt. The upper bound allows one extra millisecond per attempt, 4603 ms.
  EXPECT_GE(clock.elapsed(), 3 * 1400ms + 2 * 200ms);
  EXPECT_LE(clock.elapsed(), 3 * 1401ms + 2 * 200ms);
  EXPECT_EQ(opener.script->lines(), std::vector<std::string>(3, "QORVEX:PING"));
  auto status = manager.status_snapshot();
  EXPECT_FALSE(status.connected);
  // The id is used up by the opening of the port, not by a successful handshake, so it stays 1
  // although the connection failed.
  EXPECT_EQ(status.connection_id, 1u);
  EXPECT_EQ(CapturedLog::installed().take(),
            std::vector<std::string>{"WARN qorvex_lib::serial connection to /dev/ttyACM0 failed: "
                                     "IDENTIFY_FAILED: Qorvex did not answer the identity handshake."});
}

TEST_F(PortConnectionTest, ReplyLaterThanTheAttemptNeverCounts) {
  opener.answer = testing::answers_ping;
  // Every answer comes 1500 ms after its ping: the next attempt purges it as stale input.
  auto script_delay = [&] { opener.script->answer_delay = 1500ms; };
  // The script exists only once the port is open, so the delay is set when the first ping arrives.
  // That ping, sent at 0, is answered at 1500 ms, after the attempt ended at 1400 and before the
  // next begins at 1600, where the input is purged. The following attempts repeat the pattern.
  opener.answer = [&](const std::string& line) {
    script_delay();
    return testing::answers_ping(line);
  };
  EXPECT_EQ(open_and_identify(manager, "/dev/ttyACM0").error(),
            "IDENTIFY_FAILED: Qorvex did not answer the identity handshake.");
}

TEST_F(PortConnectionTest, SecondAttemptThatAnswersSucceeds) {
  int pings = 0;
  opener.answer = [&](const std::string& line) -> std::vector<std::string> {
    // The count grows only for ping lines, and only the second one is answered.
    if (line == "QORVEX:PING" && ++pings == 2) return {"QORVEX:PONG"};
    return {};
  };
  auto connected = open_and_identify(manager, "/dev/ttyACM0");
  ASSERT_TRUE(connected.ok());
  EXPECT_EQ(connected->response, "QORVEX:PONG");
  // One full time-out and one pause must pass before the second ping goes out.
  EXPECT_GE(clock.elapsed(), 1400ms + 200ms);
}

// A failure injected into the opener and the message the caller must see for it.
struct OpenFailureCase {
  PortOpenFailure failure;
  const char* system_text;
  const char* error;
};

TEST_F(PortConnectionTest, OpenFailuresCloseTheOldPortAndKeepTheId) {
  // The first two kinds get a fixed wording and drop the system text; only kOther passes it on.
  const OpenFailureCase cases[] = {
      {PortOpenFailure::kNotFound, "No such file or directory (os error 2)", "OPEN_FAILED: device not found"},
      {PortOpenFailure::kBusy, "Device or resource busy (os error 16)",
       "EXCLUSIVE_ACCESS_FAILED: the port is in use by another application"},
      {PortOpenFailure::kOther, "Permission denied (os error 13)", "OPEN_FAILED: Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    // Lifts the failure set by the previous case, so that each case starts from a working link.
    opener.failure.reset();
    ASSERT_TRUE(open_and_identify(manager, "/dev/ttyACM0").ok());
    const auto id = manager.status_snapshot().connection_id;
    // Keeps hold of the first device, so its `closed` flag can still be read after the next
    // attempt.
    auto old_device = opener.script;
    opener.failure = c.failure;
    opener.failure_text = c.system_text;
    EXPECT_EQ(open_and_identify(manager, "/dev/ttyACM1").error(), c.error);
    // The old link is given up even though the new port, on another path, could not be opened.
    EXPECT_TRUE(old_device->closed);
    auto status = manager.status_snapshot();
    EXPECT_FALSE(status.connected);
    // A failed open uses up no id, in contrast to an open whose handshake fails.
    EXPECT_EQ(status.connection_id, id);
    EXPECT_EQ(status.evidence, "port=none; connection=" + std::to_string(id) + "; exclusive=false; verified=false");
  }
}

TEST_F(PortConnectionTest, RefusedDuringAnOtaSessionWithoutTouchingThePort) {
  ASSERT_TRUE(open_and_identify(manager, "/dev/ttyACM0").ok());
  manager.swap_ota_active();
  EXPECT_EQ(open_and_identify(manager, "/dev/ttyACM0").error(), "OTA_SESSION_BUSY");
  // The refusal comes before the opener is asked: only the first path is recorded, and the
  // existing link stays up.
  EXPECT_EQ(opener.opened_paths.size(), 1u);
  EXPECT_TRUE(manager.status_snapshot().connected);
  // Removes the lines logged so far, so the check below sees just the second refusal.
  CapturedLog::installed().take();

  // A disconnect during the session does not end it: connecting stays refused.
  manager.disconnect_port();
  EXPECT_EQ(open_and_identify(manager, "/dev/ttyACM0").error(), "OTA_SESSION_BUSY");
  EXPECT_TRUE(manager.status_snapshot().ota_active);
  EXPECT_EQ(CapturedLog::installed().take(),
            std::vector<std::string>{"WARN qorvex_lib::serial connection to /dev/ttyACM0 failed: OTA_SESSION_BUSY"});
  // Only ending the session lifts the refusal.
  manager.end_ota_session();
  EXPECT_TRUE(open_and_identify(manager, "/dev/ttyACM0").ok());
}

TEST_F(PortConnectionTest, FailedHandshakeExchangeEndsTheAttemptWithItsError) {
  opener.answer = [&](const std::string&) {
    // The read error strikes while the first ping is being answered. Silence leads to another
    // attempt, but a failed exchange ends the handshake at once, so a single ping is sent.
    opener.script->read_error = "Input/output error (os error 5)";
    return std::vector<std::string>{};
  };
  EXPECT_EQ(open_and_identify(manager, "/dev/ttyACM0").error(), "READ_FAILED: Input/output error (os error 5)");
  EXPECT_EQ(opener.script->lines().size(), 1u);
  EXPECT_FALSE(manager.status_snapshot().connected);
}

TEST_F(PortConnectionTest, ConnectionIdsGrowByOnePerOpenAndSurviveCloses) {
  auto first = open_and_identify(manager, "/dev/ttyACM0");
  // Connecting again needs no disconnect first; the second open replaces the first link and takes
  // the next id.
  auto second = open_and_identify(manager, "/dev/ttyACM0");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(second->connection_id, first->connection_id + 1);
  manager.disconnect_port();
  auto status = manager.status_snapshot();
  // Closing clears the port name but keeps the id at 2, so an id is not handed out twice by this
  // manager.
  EXPECT_EQ(status.evidence, "port=none; connection=2; exclusive=false; verified=false");
  EXPECT_EQ(status.path, std::nullopt);
  // A request for the old link keeps failing.
  EXPECT_EQ(send_command(manager, LineRequest{"QORVEX:INFO?", {"QORVEX:INFO:"}, 100ms, false, 1}).error(),
            "NOT_CONNECTED");
}

// Needs no fixture, because no port is opened and no log is compared. Ending a session or
// disconnecting when there is nothing to end changes nothing, even when repeated, and the id stays
// 0 until the first open.
TEST(SerialManagerState, FreshManagerAndEndingSessionsThatNeverBegan) {
  FakeClock clock;
  ScriptedOpener opener{clock};
  SerialManager manager{opener, clock};
  auto status = manager.status_snapshot();
  EXPECT_FALSE(status.connected);
  EXPECT_EQ(status.path, std::nullopt);
  EXPECT_EQ(status.connection_id, 0u);
  EXPECT_FALSE(status.ota_active);
  EXPECT_EQ(status.evidence, "port=none; connection=0; exclusive=false; verified=false");
  manager.end_ota_session();
  manager.end_ota_session();
  EXPECT_FALSE(manager.status_snapshot().ota_active);
  manager.disconnect_port();
  EXPECT_EQ(manager.evidence(), "port=none; connection=0; exclusive=false; verified=false");
}

}  // namespace
}  // namespace qorvex
