/*
 * Exercises the exchange of one command line for one reply line over a scripted port. A test puts
 * the port into the manager's record, queues bytes or faults on the device script, makes the call,
 * and then looks at the reply, the bytes written, the time elapsed and the manager's state. Device
 * delays and time-outs run on one fake clock, so waits of two minutes cost no real time. The last
 * test alone uses a second thread and a real pause, to let a request queue for the port lock.
 */
#include "core/serial/line_exchange.h"

#include "captured_log.h"
#include "scripted_port.h"

#include <gtest/gtest.h>

#include <thread>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using testing::CapturedLog;
using testing::DeviceScript;
using testing::FakeClock;
using testing::ScriptedOpener;

class LineExchangeTest : public ::testing::Test {
 protected:
  // The captured log outlives a single test, so lines left by an earlier one are dropped before
  // this one compares it.
  void SetUp() override { CapturedLog::installed().take(); }

  // Puts a scripted port into the record, as a successful open does.
  std::shared_ptr<DeviceScript> open_port(const std::string& name = "/dev/ttyACM0") {
    auto held = manager.lock_port();
    auto opened = opener.open(name);
    manager.note_opened(*held);
    held->open_port = std::move(opened.port);
    held->port_name = name;
    // The evidence text is built from the record, so it is refreshed after port and name are set.
    // The lock ends with this function and leaves the record free for the call under test.
    manager.update_evidence(*held);
    return opener.script;
  }

  LineRequest ping(std::chrono::milliseconds timeout = 1400ms) {
    return LineRequest{"QORVEX:PING", {"QORVEX:PONG"}, timeout, false, std::nullopt};
  }

  bool port_open() { return manager.status_snapshot().connected; }

  FakeClock clock;
  ScriptedOpener opener{clock};
  SerialManager manager{opener, clock};
};

TEST_F(LineExchangeTest, ReplyAfterNoiseAndSplitReadsIsFoundAndVerifiesTheLink) {
  auto device = open_port();
  device->answer = [&](const std::string&) -> std::vector<std::string> { return {}; };
  device->send("I (12) boot: hello\r\n");
  device->send("~#QORVEX:PO", 300ms);
  device->send("NG:1.3.0\r\nQORVEX:PONG:second\r\n", 600ms);

  // Input is kept, as the boot line is already waiting. The reply is put together from
  // "~#QORVEX:PO" and "NG:1.3.0", and the noise before the prefix is cut.
  auto reply = send_command(manager, LineRequest{"QORVEX:PING", {"QORVEX:PONG"}, 1400ms, true, std::nullopt});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, Reply("QORVEX:PONG:1.3.0"));
  EXPECT_EQ(device->lines(), std::vector<std::string>{"QORVEX:PING"});
  EXPECT_EQ(manager.evidence(), "port=/dev/ttyACM0; connection=1; exclusive=true; verified=true");
  // The second reply stayed in the buffer: a request that keeps input finds it at once.
  auto kept = send_command(manager, LineRequest{"QORVEX:INFO?", {"QORVEX:PONG"}, 100ms, true, std::nullopt});
  EXPECT_EQ(*kept, Reply("QORVEX:PONG:second"));
}

TEST_F(LineExchangeTest, NoReplyInTimeIsNullAndTheLinkStaysOpen) {
  auto device = open_port();
  device->answer = testing::answers_ping;
  // The answer comes 100 ms after the 1400 ms limit. Silence is not a link failure, so the port
  // stays open, but it does not verify the link either.
  device->answer_delay = 1500ms;
  auto reply = send_command(manager, ping());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, Reply());
  EXPECT_GE(clock.elapsed(), 1400ms);
  EXPECT_LE(clock.elapsed(), 1401ms);
  EXPECT_TRUE(port_open());
  EXPECT_EQ(manager.evidence(), "port=/dev/ttyACM0; connection=1; exclusive=true; verified=false");
}

TEST_F(LineExchangeTest, InputThatArrivedBeforeTheLineIsDroppedUnlessPreserved) {
  auto device = open_port();
  device->send("QORVEX:PONG:stale\r\n");
  // The purge comes before the write, so a stale line cannot pass for the answer to this ping.
  EXPECT_EQ(*send_command(manager, ping(200ms)), Reply());
  EXPECT_EQ(device->discards, 1);

  device->send("QORVEX:PONG:early\r\n");
  auto preserved = send_command(manager, LineRequest{"QORVEX:PING", {"QORVEX:PONG"}, 200ms, true, std::nullopt});
  EXPECT_EQ(*preserved, Reply("QORVEX:PONG:early"));
  EXPECT_EQ(device->discards, 1);
}

TEST_F(LineExchangeTest, EmptyPrefixListWritesAndReturnsAtOnceWithoutPurging) {
  auto device = open_port();
  device->send("QORVEX:PONG\r\n");
  // With no prefix there is no reply to look for, so the call neither waits nor purges, and the
  // PONG is left where it is.
  auto reply = send_command(manager, LineRequest{"QORVEX:HAPPY", {}, 1000ms, false, std::nullopt});
  EXPECT_EQ(*reply, Reply());
  EXPECT_EQ(clock.elapsed(), 0ms);
  EXPECT_EQ(device->discards, 0);
  EXPECT_EQ(device->written_text(), "QORVEX:HAPPY\n");
}

TEST_F(LineExchangeTest, UnterminatedReplyCountsOnlyWhereTheRestIsMatchedAtTheDeadline) {
  auto device = open_port();
  device->answer = [](const std::string&) { return std::vector<std::string>{}; };
  device->send("QORVEX:PONG", 10ms);
  EXPECT_EQ(*send_command(manager, ping(300ms)), Reply("QORVEX:PONG"));

  auto held = manager.lock_port();
  // An acknowledgement without its line end may be cut short: 384 could be the start of 3840. With
  // unterminated input not accepted, the call gives no reply and leaves the bytes in the buffer
  // for a later read.
  held->receive_buffer = "QORVEX:OTA_ACK:384";
  auto ack = read_matching_line(*held, {"QORVEX:OTA_ACK:"}, 100ms, false, clock);
  EXPECT_EQ(*ack, Reply());
  EXPECT_EQ(held->receive_buffer, "QORVEX:OTA_ACK:384");
}

struct ClampCase {
  uint64_t timeout_ms;
  std::chrono::milliseconds waited;
};

TEST_F(LineExchangeTest, RequestTimeOutsAreClamped) {
  // Values from 50 to 120000 ms pass unchanged; 10 is raised to 50, and 200000 is lowered to
  // 120000. UINT64_MAX ends at the same limit instead of overflowing the deadline.
  const ClampCase cases[] = {{0, 50ms}, {10, 50ms}, {50, 50ms}, {51, 51ms}, {1000, 1000ms},
                             {120000, 120000ms}, {200000, 120000ms}, {UINT64_MAX, 120000ms}};
  open_port();
  for (const auto& c : cases) {
    auto before = clock.elapsed();
    auto reply = request_reply(manager, LineRequest{"QORVEX:INFO?", {"QORVEX:INFO:"}, {}, false, std::nullopt},
                               c.timeout_ms);
    ASSERT_TRUE(reply.ok());
    // The read after the deadline's last empty poll may add its 1 ms pause.
    EXPECT_GE(clock.elapsed() - before, c.waited) << c.timeout_ms;
    EXPECT_LE(clock.elapsed() - before, c.waited + 1ms) << c.timeout_ms;
  }
}

TEST_F(LineExchangeTest, StaleConnectionIdIsRefusedBeforeAnythingIsWritten) {
  auto device = open_port();
  auto reply = send_command(manager, LineRequest{"QORVEX:PING", {"QORVEX:PONG"}, 100ms, false, 7});
  EXPECT_EQ(reply.error(), "NOT_CONNECTED");
  EXPECT_EQ(device->written_text(), "");
  EXPECT_TRUE(port_open());
}

TEST_F(LineExchangeTest, MultiLineCommandIsRefusedEvenWithoutAPort) {
  // The line is checked before the port: with no port open a good line gives NOT_CONNECTED, but
  // this one still gives WRITE_FAILED.
  EXPECT_EQ(send_command(manager, LineRequest{"QORVEX:PI\nNG", {}, 100ms, false, std::nullopt}).error(),
            "WRITE_FAILED: Command must be a single line.");
  EXPECT_EQ(send_command(manager, ping()).error(), "NOT_CONNECTED");

  auto device = open_port();
  EXPECT_EQ(send_command(manager, LineRequest{"QORVEX:PING\r", {"QORVEX:PONG"}, 100ms, false, std::nullopt}).error(),
            "WRITE_FAILED: Command must be a single line.");
  EXPECT_TRUE(port_open());
  EXPECT_EQ(device->written_text(), "");
}

TEST_F(LineExchangeTest, ReadFailureClosesThePortKeepsTheIdAndLogsOnce) {
  auto device = open_port("/dev/ttyACM3");
  device->read_error = "Input/output error (os error 5)";
  EXPECT_EQ(send_command(manager, ping()).error(), "READ_FAILED: Input/output error (os error 5)");
  EXPECT_TRUE(device->closed);
  auto status = manager.status_snapshot();
  EXPECT_FALSE(status.connected);
  EXPECT_EQ(status.connection_id, 1u);
  EXPECT_EQ(status.evidence, "port=none; connection=1; exclusive=false; verified=false");
  EXPECT_EQ(CapturedLog::installed().take(),
            std::vector<std::string>{"WARN qorvex_lib::serial serial link lost on /dev/ttyACM3: "
                                     "READ_FAILED: Input/output error (os error 5)"});
}

TEST_F(LineExchangeTest, LinkFailuresDuringAnOtaSessionLeaveThePortOpen) {
  auto device = open_port();
  // The same read fault as in the test above, now with the session flag set: the error is
  // returned, but the port stays open and nothing is logged.
  manager.swap_ota_active();
  device->read_error = "Input/output error (os error 5)";
  auto reply = send_command(manager, LineRequest{"QORVEX:OTA_END", {"QORVEX:OTA_REBOOTING:"}, 100ms, false, {}});
  EXPECT_EQ(reply.error(), "READ_FAILED: Input/output error (os error 5)");
  EXPECT_TRUE(port_open());
  EXPECT_TRUE(CapturedLog::installed().take().empty());
}

// `results` are the outcomes the port gives to its first writes, in order; `stall_after` is the
// number of bytes after which it takes no more.
struct WriteCase {
  const char* name;
  std::vector<PortIoResult> results;
  std::optional<std::size_t> stall_after;
  std::string error;  // "" for success
  bool port_stays_open;
};

TEST_F(LineExchangeTest, WriteOutcomes) {
  // The line is 12 characters and a line end, 13 bytes, so a claim of 999 cannot be true and
  // closes the port like a system error. A time-out leaves the port open, and after an
  // interruption or a short write the rest is still sent.
  const WriteCase cases[] = {
      {"system error", {{PortIoStatus::kFailed, 0, "Input/output error (os error 5)"}}, {},
       "WRITE_FAILED: Input/output error (os error 5)", false},
      {"claims too much", {{PortIoStatus::kOk, 999, {}}}, {}, "WRITE_FAILED: Invalid serial write result 999.", false},
      {"never takes a byte", {}, 0, "WRITE_FAILED: Timed out while writing 0/13 bytes.", true},
      {"stalls after four bytes", {}, 4, "WRITE_FAILED: Timed out while writing 4/13 bytes.", true},
      {"interrupted, then fine", {{PortIoStatus::kInterrupted, 0, {}}}, {}, "", true},
      {"piecemeal", {{PortIoStatus::kOk, 5, {}}, {PortIoStatus::kWouldBlock, 0, {}}, {PortIoStatus::kTimedOut, 0, {}}},
       {}, "", true},
  };
  for (const auto& c : cases) {
    manager.disconnect_port();
    auto device = open_port();
    device->write_results.assign(c.results.begin(), c.results.end());
    device->stall_after = c.stall_after;
    auto reply = send_command(manager, LineRequest{"QORVEX:HAPPY", {}, 100ms, false, std::nullopt});
    if (c.error.empty()) {
      EXPECT_TRUE(reply.ok()) << c.name << ": " << reply.error();
      EXPECT_EQ(device->written_text(), "QORVEX:HAPPY\n") << c.name;
    } else {
      EXPECT_EQ(reply.error(), c.error) << c.name;
    }
    EXPECT_EQ(port_open(), c.port_stays_open) << c.name;
  }
}

TEST_F(LineExchangeTest, WriteGivesUpAfterThreeSeconds) {
  auto device = open_port();
  device->stall_after = 0;
  auto before = clock.elapsed();
  (void)send_command(manager, LineRequest{"QORVEX:HAPPY", {}, 100ms, false, std::nullopt});
  EXPECT_GE(clock.elapsed() - before, 3000ms);
  EXPECT_LT(clock.elapsed() - before, 3010ms);
}

TEST_F(LineExchangeTest, FloodWithoutLineEndsKeepsTheBufferBounded) {
  auto device = open_port();
  // 700 times 512 is 358400 bytes without a line end, so nothing leaves the buffer as a finished
  // line and its limit has to hold by itself.
  for (int i = 0; i < 700; ++i) device->send(std::string(512, 'x'));
  auto held = manager.lock_port();
  auto reply = read_matching_line(*held, {"QORVEX:PONG"}, 100ms, true, clock);
  EXPECT_EQ(*reply, Reply());
  EXPECT_LE(held->receive_buffer.size(), kReceiveBufferLimit);
}

TEST_F(LineExchangeTest, WaitReplyReadsWithoutSendingAndDoesNotVerify) {
  EXPECT_EQ(wait_reply(manager, {"QORVEX:PONG"}, 100).error(), "NOT_CONNECTED");
  auto device = open_port();
  device->send("QORVEX:PONG\r\n", 20ms);
  EXPECT_EQ(*wait_reply(manager, {}, 100), Reply());
  EXPECT_EQ(*wait_reply(manager, {"QORVEX:PONG"}, 100), Reply("QORVEX:PONG"));
  EXPECT_EQ(device->written_text(), "");
  EXPECT_EQ(manager.evidence(), "port=/dev/ttyACM0; connection=1; exclusive=true; verified=false");
  // It ignores the gate: it still reads during a session.
  manager.swap_ota_active();
  device->send("QORVEX:PONG:2\r\n");
  EXPECT_EQ(*wait_reply(manager, {"QORVEX:PONG"}, 100), Reply("QORVEX:PONG:2"));
}

TEST_F(LineExchangeTest, RefusedLinesDoNotWaitForTheLock) {
  open_port();
  manager.swap_ota_active();
  // The lock is held on this same thread, so the call below would hang if it waited for the lock
  // before it checked the gate.
  auto held = manager.lock_port();  // a transfer holds the port
  EXPECT_EQ(send_command(manager, ping()).error(), "OTA_SESSION_BUSY");
}

// The gate has to be checked twice: once before waiting for the lock, so that a refusal is quick,
// and again with the lock held, since a session may have begun in between.
TEST_F(LineExchangeTest, LineThatPassedTheGateBeforeASessionBeganIsNotWrittenInsideIt) {
  auto device = open_port();
  std::optional<Result<Reply>> outcome;
  std::thread request;
  {
    auto held = manager.lock_port();  // an exchange in flight
    request = std::thread([&] { outcome = send_command(manager, ping()); });
    // Give the request time to pass the gate and queue for the lock.
    std::this_thread::sleep_for(100ms);
    manager.swap_ota_active();  // the session begins with the lock held, as begin_ota_session does
  }
  // The join comes before `outcome` is read, because the other thread writes it. It must also
  // follow the block above, whose end releases the lock the request is waiting for.
  request.join();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->error(), "OTA_SESSION_BUSY");
  EXPECT_EQ(device->written_text(), "");
}

}  // namespace
}  // namespace qorvex
