/*
 * Checks the exchanges around a firmware transfer: opening the session, the begin line with its
 * preparing and ready answers, the end line and the abort. Two tables go straight to the slot
 * parser and the ready check; the other tests connect a scripted device to a manager on a fake
 * clock and let it answer, stay silent or fail. prepare_ota and finish_ota need a session begun by
 * begin_ota_session, while abort_ota also works without one. Errors are compared as whole texts,
 * and time limits by the clock.
 */
#include "core/serial/ota_session.h"

#include "support/recording_events.h"
#include "scripted_port.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::RecordingEvents;
using testing::ScriptedOpener;

// Runs a callback at the moment an event is emitted, so a test can change the device between two
// steps of one call. `on_emit` must be set first, since calling an empty std::function throws.
class CallbackEvents : public EventSink {
 public:
  void emit_event(const std::string&, const Json&, const std::optional<std::string>&) override { on_emit(); }
  std::function<void()> on_emit;
};

struct SlotCase {
  const char* line;
  const char* slot;  // nullptr: malformed
  uint64_t size;
  const char* release;
};

TEST(ParseOtaSlotReply, Table) {
  // One colon ends the slot and the next ends the size; the rest is the release, which may hold a
  // colon itself, as in "r:2". The size takes a leading plus sign but no minus, space or trailing
  // letter. It must not be 0, and one past UINT64_MAX is refused instead of wrapping round.
  const SlotCase cases[] = {
      {"QORVEX:OTA_PREPARING:ota_1:4096:r:2", "ota_1", 4096, "r:2"},
      {"QORVEX:OTA_PREPARING:ota_0:+17:rel", "ota_0", 17, "rel"},
      {"QORVEX:OTA_PREPARING:ota_1:18446744073709551615:r", "ota_1", UINT64_MAX, "r"},
      {"QORVEX:OTA_PREPARING:ota_1:0:r", nullptr, 0, nullptr},
      {"QORVEX:OTA_PREPARING::10:r", nullptr, 0, nullptr},
      {"QORVEX:OTA_PREPARING:ota_1:10:", nullptr, 0, nullptr},
      {"QORVEX:OTA_PREPARING:ota_1:10", nullptr, 0, nullptr},
      {"QORVEX:OTA_PREPARING:ota_1:1x:r", nullptr, 0, nullptr},
      {"QORVEX:OTA_PREPARING:ota_1:-1:r", nullptr, 0, nullptr},
      {"QORVEX:OTA_PREPARING:ota_1: 5:r", nullptr, 0, nullptr},
      {"QORVEX:OTA_PREPARING:ota_1:18446744073709551616:r", nullptr, 0, nullptr},
      {"QORVEX:OTA_READY:ota_1:10:r", nullptr, 0, nullptr},
  };
  for (const auto& c : cases) {
    auto reply = parse_ota_slot_reply(c.line, "QORVEX:OTA_PREPARING:");
    if (c.slot == nullptr) {
      EXPECT_EQ(reply.error(), std::string("Unexpected OTA response: ") + c.line);
      // The result holds no value here, so the fields below must not be read.
      continue;
    }
    ASSERT_TRUE(reply.ok()) << c.line;
    EXPECT_EQ(reply->slot, c.slot);
    EXPECT_EQ(reply->size, c.size);
    EXPECT_EQ(reply->release, c.release);
  }
}

TEST(CheckOtaReady, SlotThenPartitionThenRelease) {
  const OtaBeginArgs args{"QORVEX:OTA_BEGIN:x", "ota_1", 4096, "r1"};
  // The size in a ready line is the partition's: 4096 is just enough for the 4096-byte image and
  // 4095 is not. Where several fields are wrong, the order slot, partition, release decides which
  // is reported.
  const std::pair<const char*, const char*> cases[] = {
      {"QORVEX:OTA_READY:ota_1:4096:r1", ""},
      {"QORVEX:OTA_READY:ota_1:3145728:r1", ""},
      {"QORVEX:OTA_READY:ota_1:4095:r1", "OTA preparation response mismatch: partition size"},
      {"QORVEX:OTA_READY:ota_0:4095:r2", "OTA preparation response mismatch: target slot"},
      {"QORVEX:OTA_READY:ota_1:4095:r2", "OTA preparation response mismatch: partition size"},
      {"QORVEX:OTA_READY:ota_1:4096:r2", "OTA preparation response mismatch: release"},
      {"QORVEX:OTA_READY:ota_1:0:r1", "Unexpected OTA response: QORVEX:OTA_READY:ota_1:0:r1"},
  };
  for (const auto& [line, error] : cases) {
    auto status = check_ota_ready(line, args);
    if (*error == '\0') EXPECT_TRUE(status.ok()) << line;
    else EXPECT_EQ(status.error(), error) << line;
  }
}

class OtaSessionTest : public ::testing::Test {
 protected:
  std::shared_ptr<testing::DeviceScript> connect() { return connect(manager); }
  // The parameter hides the member of the same name, so that a test can connect a manager it built
  // itself.
  std::shared_ptr<testing::DeviceScript> connect(SerialManager& manager) {
    opener.answer = testing::answers_ping;
    auto held = manager.lock_port();
    auto opened = opener.open("/dev/ttyACM0");
    manager.note_opened(*held);
    held->open_port = std::move(opened.port);
    held->port_name = "/dev/ttyACM0";
    return opener.script;
  }

  // The device answers the begin line with these lines, `delay` apart.
  void answer_begin(std::shared_ptr<testing::DeviceScript> device, std::vector<std::string> replies,
                    std::chrono::milliseconds delay = 10ms) {
    // The callback holds a plain pointer, as a shared one stored inside the device would keep the
    // device alive for ever.
    auto* d = device.get();
    device->answer = [d, replies, delay](const std::string& line) -> std::vector<std::string> {
      if (!line.starts_with("QORVEX:OTA_BEGIN:")) return {};
      auto after = delay;
      for (const auto& r : replies) {
        // Replies are queued with their own arrival times: at the default delay the first comes 10
        // ms and the second 20 ms after the begin line. The empty list returned below adds no
        // further answer.
        d->incoming.push_back({d->clock.now() + after, r + "\r\n"});
        after += delay;
      }
      return {};
    };
  }

  const OtaBeginArgs args{"QORVEX:OTA_BEGIN:eyJ9", "ota_1", 4096, "r1"};
  FakeClock clock;
  ScriptedOpener opener{clock};
  SerialManager manager{opener, clock};
  RecordingEvents events;
};

TEST_F(OtaSessionTest, BeginSessionNeedsAPortAndOnlyOneSession) {
  EXPECT_EQ(begin_ota_session(manager).error(), "NOT_CONNECTED");
  EXPECT_FALSE(manager.ota_active());
  connect();
  EXPECT_TRUE(begin_ota_session(manager).ok());
  EXPECT_EQ(begin_ota_session(manager).error(), "OTA_SESSION_BUSY");
  EXPECT_TRUE(manager.ota_active());
}

TEST_F(OtaSessionTest, RefusalsThatSendNothing) {
  auto device = connect();
  EXPECT_EQ(prepare_ota(manager, events, args).error(), "OTA_SESSION_INACTIVE");
  ASSERT_TRUE(begin_ota_session(manager).ok());
  OtaBeginArgs wrong = args;
  wrong.begin_command = "QORVEX:OTA_START:eyJ9";
  EXPECT_EQ(prepare_ota(manager, events, wrong).error(), "OTA_BEGIN was not accepted by the device.");
  // The prefix is right here, but the line break would put a second command on the wire.
  wrong.begin_command = "QORVEX:OTA_BEGIN:a\nQORVEX:PING";
  EXPECT_EQ(prepare_ota(manager, events, wrong).error(), "WRITE_FAILED: Command must be a single line.");
  EXPECT_EQ(device->written_text(), "");
}

struct BeginCase {
  const char* name;
  std::vector<std::string> replies;
  std::string error;  // "" for success
  bool phase_event;
};

TEST_F(OtaSessionTest, BeginOutcomes) {
  // The preparing line must repeat the image size exactly, while the size in the ready line may be
  // larger, as 1310720 is. The phase event is raised after the preparing line has passed its
  // checks, so a mismatch there raises none.
  const BeginCase cases[] = {
      {"ready at once", {"QORVEX:OTA_READY:ota_1:4096:r1"}, "", false},
      {"preparing then ready",
       {"QORVEX:OTA_PREPARING:ota_1:4096:r1", "I (1) ota: erase", "QORVEX:OTA_READY:ota_1:1310720:r1"}, "", true},
      {"device error", {"QORVEX:OTA_ERROR:STATE:busy"}, "QORVEX:OTA_ERROR:STATE:busy", false},
      {"error after preparing", {"QORVEX:OTA_PREPARING:ota_1:4096:r1", "QORVEX:OTA_ERROR:NVS"},
       "QORVEX:OTA_ERROR:NVS", true},
      {"preparing names another slot", {"QORVEX:OTA_PREPARING:ota_0:4096:r1"},
       "OTA preparation response mismatch: target slot", false},
      {"preparing names a larger size", {"QORVEX:OTA_PREPARING:ota_1:8192:r1", "QORVEX:OTA_READY:ota_1:8192:r1"},
       "OTA preparation response mismatch: image size", false},
      {"preparing names another release", {"QORVEX:OTA_PREPARING:ota_1:4096:r2"},
       "OTA preparation response mismatch: release", false},
      {"malformed preparing", {"QORVEX:OTA_PREPARING:ota_1:big:r1"},
       "Unexpected OTA response: QORVEX:OTA_PREPARING:ota_1:big:r1", false},
      {"partition one byte short", {"QORVEX:OTA_READY:ota_1:4095:r1"},
       "OTA preparation response mismatch: partition size", false},
      {"ready with an empty slot", {"QORVEX:OTA_READY::10:r1"}, "Unexpected OTA response: QORVEX:OTA_READY::10:r1",
       false},
      {"noise before the reply", {"~~QORVEX:OTA_READY:ota_1:4096:r1"}, "", false},
  };
  auto device = connect();
  ASSERT_TRUE(begin_ota_session(manager).ok());
  for (const auto& c : cases) {
    clock.advance(1s);  // what is left of the case before has arrived and is purged
    answer_begin(device, c.replies);
    auto status = prepare_ota(manager, events, args);
    EXPECT_EQ(status.ok() ? "" : status.error(), c.error) << c.name;
    auto sent = events.take();
    EXPECT_EQ(sent, c.phase_event ? std::vector<std::string>{R"(serial://ota-phase "preparing")"}
                                  : std::vector<std::string>{})
        << c.name;
    EXPECT_TRUE(manager.status_snapshot().connected) << c.name;
  }
  // One begin line per case: a refusal leads to neither a second try nor an abort by itself.
  EXPECT_EQ(device->lines(), std::vector<std::string>(std::size(cases), "QORVEX:OTA_BEGIN:eyJ9"));
}

TEST_F(OtaSessionTest, SilentDeviceIsRefusedAfterFiveSeconds) {
  auto device = connect();
  ASSERT_TRUE(begin_ota_session(manager).ok());
  answer_begin(device, {});
  EXPECT_EQ(prepare_ota(manager, events, args).error(), "OTA_BEGIN was not accepted by the device.");
  EXPECT_GE(clock.elapsed(), 5000ms);
  EXPECT_LE(clock.elapsed(), 5001ms);
}

TEST_F(OtaSessionTest, PreparationThatNeverEndsFailsAfterNinetySeconds) {
  auto device = connect();
  ASSERT_TRUE(begin_ota_session(manager).ok());
  answer_begin(device, {"QORVEX:OTA_PREPARING:ota_1:4096:r1"}, 100ms);
  EXPECT_EQ(prepare_ota(manager, events, args).error(),
            "The device did not finish OTA preparation within the bounded window.");
  // The 90 s count from the preparing line, which comes at 100 ms, and not from the begin line.
  // The small margin above leaves room for the pauses between polls.
  EXPECT_GE(clock.elapsed(), 100ms + 90000ms);
  EXPECT_LE(clock.elapsed(), 100ms + 90002ms);
  EXPECT_EQ(events.take().size(), 1u);
}

// A quit while the device prepares, or before it answered the begin line at all: the worker
// gives the port and the pool back within a moment instead of waiting out the 90 s of the
// preparation or the 5 s of the begin line's wait (the process would end only by its watchdog).
TEST_F(OtaSessionTest, AStopEndsTheWaitsOfThePreparationAtOnce) {
  struct StopCase {
    const char* name;
    std::chrono::milliseconds preparing_after;  // when the device says it prepares
    const char* error;
    std::size_t phase_events;
  };
  // When the stop comes at 1000 ms, the first case has had its preparing line at 100 ms and is in
  // the long wait. In the second that line is due at 3000 ms, so the stop meets the wait for the
  // first answer and no event is raised.
  const StopCase cases[] = {
      {"while the device prepares", 100ms, "SERIAL_TASK_FAILED: the program is ending: the preparation was not awaited", 1},
      {"before the begin line is answered", 3000ms,
       "SERIAL_TASK_FAILED: the program is ending: the answer to the begin line was not awaited", 0},
  };
  for (const auto& c : cases) {
    const auto began = clock.now();
    // The stop reaches the manager through the clock it waits on. The manager is built with this
    // clock, and the clock needs the manager, so the pointer is filled in afterwards.
    testing::StopAfter stopping(clock, 1000ms);
    SerialManager quitting(opener, stopping);
    stopping.manager = &quitting;
    auto device = connect(quitting);
    ASSERT_TRUE(begin_ota_session(quitting).ok()) << c.name;
    answer_begin(device, {"QORVEX:OTA_PREPARING:ota_1:4096:r1"}, c.preparing_after);
    auto status = prepare_ota(quitting, events, args);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error(), c.error) << c.name;
    EXPECT_LE(clock.now() - began, 1100ms) << c.name;
    EXPECT_EQ(events.take().size(), c.phase_events) << c.name << ": the preparation is announced only once the device said so";
    EXPECT_EQ(device->lines(), std::vector<std::string>{"QORVEX:OTA_BEGIN:eyJ9"}) << c.name;
    EXPECT_FALSE(quitting.lock_port()->open_port == nullptr) << c.name << ": the port is left to the quit's release";
  }
}

// A ready line cut in two by the slices of the stoppable wait is still read whole.
TEST_F(OtaSessionTest, AReadyLineSplitAcrossTheWaitsSlicesIsReadWhole) {
  auto device = connect();
  ASSERT_TRUE(begin_ota_session(manager).ok());
  auto* d = device.get();
  device->answer = [d](const std::string&) -> std::vector<std::string> {
    d->incoming.push_back({d->clock.now() + 10ms, "QORVEX:OTA_PREPARING:ota_1:4096:r1\r\n"});
    // This piece already carries the ready prefix. Taken as a line when a slice runs out, it would
    // be refused as malformed, so unterminated input has to stay in the buffer until the rest
    // comes 500 ms later.
    d->incoming.push_back({d->clock.now() + 2000ms, "QORVEX:OTA_READY:ota_"});
    d->incoming.push_back({d->clock.now() + 2500ms, "1:4096:r1\r\n"});
    return {};
  };
  auto status = prepare_ota(manager, events, args);
  EXPECT_TRUE(status.ok()) << status.error();
  EXPECT_GE(clock.elapsed(), 2500ms);
}

TEST_F(OtaSessionTest, ReadFailureWhilePreparingKeepsThePortOpen) {
  auto device = connect();
  ASSERT_TRUE(begin_ota_session(manager).ok());
  auto* d = device.get();
  device->answer = [d](const std::string&) -> std::vector<std::string> {
    d->incoming.push_back({d->clock.now(), "QORVEX:OTA_PREPARING:ota_1:4096:r1\r\n"});
    return {};
  };
  // The device goes away right after it announced the preparation.
  CallbackEvents hooked;
  // The event is raised between the two waits, so the fault strikes the wait for the ready line
  // and not the one for the preparing line. The error then names the preparation instead of the
  // read failure.
  hooked.on_emit = [d] { d->read_error = "Input/output error (os error 5)"; };
  EXPECT_EQ(prepare_ota(manager, hooked, args).error(), "The device disconnected during OTA preparation.");
  EXPECT_TRUE(manager.status_snapshot().connected);
}

TEST_F(OtaSessionTest, EndReturnsTheRebootingLineOrTheDevicesError) {
  auto device = connect();
  EXPECT_EQ(finish_ota(manager).error(), "OTA_SESSION_INACTIVE");
  ASSERT_TRUE(begin_ota_session(manager).ok());
  // A leading "!" marks an expected error and is cut off before the comparison. With no reply at
  // all the wait lasts 15 s.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"QORVEX:OTA_REBOOTING:1.4.0"}, "QORVEX:OTA_REBOOTING:1.4.0"},
      {{"QORVEX:OTA_ERROR:SHA:digest"}, "!QORVEX:OTA_ERROR:SHA:digest"},
      {{}, "!OTA_END response timed out."},
  };
  for (const auto& [replies, expected] : cases) {
    device->answer = [replies](const std::string& line) {
      return line == "QORVEX:OTA_END" ? replies : std::vector<std::string>{};
    };
    auto before = clock.elapsed();
    auto line = finish_ota(manager);
    if (expected.starts_with("!")) EXPECT_EQ(line.error(), expected.substr(1));
    else EXPECT_EQ(*line, expected);
    if (replies.empty()) {
      EXPECT_GE(clock.elapsed() - before, 15000ms);
    }
  }
  EXPECT_TRUE(manager.ota_active()) << "the session ends only when the front end ends it";
}

TEST_F(OtaSessionTest, AbortWorksWithoutASessionAndKeepsEarlierInput) {
  auto device = connect();
  auto before = clock.elapsed();
  // Silence is no error here: after 1 s the call succeeds with an empty reply.
  EXPECT_EQ(*abort_ota(manager), Reply());
  EXPECT_GE(clock.elapsed() - before, 1000ms);
  EXPECT_EQ(device->lines(), std::vector<std::string>{"QORVEX:OTA_ABORT"});

  ASSERT_TRUE(begin_ota_session(manager).ok());
  device->send("QORVEX:OTA_ABORTED\r\n");  // already on its way when the abort goes out
  // A purge before the write would lose the waiting line, and the call would find nothing.
  EXPECT_EQ(*abort_ota(manager), Reply("QORVEX:OTA_ABORTED"));
  device->answer = [](const std::string&) { return std::vector<std::string>{"QORVEX:OTA_ERROR:STATE"}; };
  // A device error is handed back as a reply too, and not as a failed result as in finish_ota.
  EXPECT_EQ(*abort_ota(manager), Reply("QORVEX:OTA_ERROR:STATE"));
}

}  // namespace
}  // namespace qorvex
