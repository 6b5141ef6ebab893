/*
 * Drives the serial commands through a real Dispatcher and task pool, with JSON arguments going in
 * and JSON or error text coming out. Behind the commands, one SerialManager works on a scripted
 * device and a fake clock. Calls within a test share that manager, so the connection id, the open
 * port and the OTA session carry over from one call to the next, and their order matters.
 */
#include "core/serial/serial_commands.h"

#include "core/serial/serial_manager.h"
#include "core/folders/data_folders.h"
#include "support/recording_events.h"
#include "scripted_port.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace qorvex {
namespace {

using namespace std::chrono_literals;

struct Answer {
  bool ok;
  std::string text;
  bool operator==(const Answer&) const = default;
};

// Lets gtest print a failed comparison as "ok ..." or "error ..." instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Answer& a) { return out << (a.ok ? "ok " : "error ") << a.text; }

Answer ok(std::string json) { return {true, std::move(json)}; }
Answer error(std::string text) { return {false, std::move(text)}; }

class NoFolders : public AppFolders {
 public:
  Result<std::filesystem::path> roaming_data_dir() override { return Error{"no folders in this test"}; }
  Result<std::filesystem::path> local_data_dir() override { return Error{"no folders in this test"}; }
};

class Ports : public SerialPortEnumerator {
 public:
  Result<std::vector<EnumeratedPort>> enumerate() override {
    // Throws instead of returning an Error, to reach the path where a task fails by exception.
    if (explode) throw std::runtime_error("enumeration exploded");
    EnumeratedPort p;
    p.name = "/dev/ttyACM0";
    p.kind = PortKind::kUsb;
    p.vid = 0x303A;
    p.pid = 0x1001;
    p.product = "Qorvex Focus";
    return std::vector<EnumeratedPort>{p};
  }
  bool explode = false;
};

class SerialCommandsTest : public ::testing::Test {
 protected:
  SerialCommandsTest() {
    // Must be set before a connect, because the opener copies it into each device script as the
    // port opens; the handshake then finds its reply.
    opener.answer = testing::answers_ping;
    register_serial_commands(dispatcher, state);
  }

  // Blocks until the command's callback delivers its result. The callback shares ownership of the
  // promise, so the promise outlives set_value even when this function has already taken the
  // answer and returned.
  Answer call(std::string_view name, std::string_view args) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    bool handled = dispatcher.dispatch(name, args, CallContext{"main"}, [promise](CommandResult r) {
      promise->set_value(r.ok() ? Answer{true, r.value().dump()} : Answer{false, r.error()});
    });
    // Without this early return, a command the dispatcher doesn't take could leave get() waiting
    // forever.
    if (!handled) return error("not handled");
    return future.get();
  }

  // Declaration order matters: each member comes after the ones it is built from. Destruction runs
  // in reverse, so the dispatcher and pool go before the state and manager that the commands use.
  testing::FakeClock clock;
  testing::ScriptedOpener opener{clock};
  SerialManager manager{opener, clock};
  Ports ports;
  testing::RecordingEvents events;
  NoFolders app_folders;
  DataFolders folders{app_folders, system_file_system()};
  SerialCommandState state{manager, ports, events, folders, "key"};
  TaskPool pool{2};
  Dispatcher dispatcher{pool};
};

TEST_F(SerialCommandsTest, StatusConnectRequestDisconnect) {
  EXPECT_EQ(call("serial_status", "{}"),
            ok(R"({"connected":false,"path":null,"connectionId":0,"otaActive":false,)"
               R"("evidence":"port=none; connection=0; exclusive=false; verified=false"})"));
  // Connecting raises the connection id from 0 to 1 and returns the device's reply to the ping,
  // which is also the first line the device records.
  EXPECT_EQ(call("serial_connect", R"({"path":"/dev/ttyACM0"})"),
            ok(R"({"connectionId":1,"response":"QORVEX:PONG:1.3.0"})"));
  EXPECT_EQ(call("serial_status", "{}"),
            ok(R"({"connected":true,"path":"/dev/ttyACM0","connectionId":1,"otaActive":false,)"
               R"("evidence":"port=/dev/ttyACM0; connection=1; exclusive=true; verified=true"})"));
  EXPECT_EQ(call("serial_request", R"({"args":{"command":"QORVEX:PING","prefixes":["QORVEX:PONG"],)"
                                   R"("timeoutMs":500,"preserveInput":false,"expectedConnectionId":1}})"),
            ok(R"("QORVEX:PONG:1.3.0")"));
  // An explicit null for expectedConnectionId and a missing preserveInput are both accepted.
  EXPECT_EQ(call("serial_request", R"({"args":{"command":"QORVEX:PING","prefixes":["QORVEX:PONG"],)"
                                   R"("timeoutMs":500,"expectedConnectionId":null}})"),
            ok(R"("QORVEX:PONG:1.3.0")"));
  // The device has no reply to this line and the time-out is zero, so the answer is null, yet the
  // line is still sent.
  EXPECT_EQ(call("serial_request", R"({"args":{"command":"QORVEX:HAPPY","timeoutMs":0}})"), ok("null"));
  EXPECT_EQ(call("serial_wait_response", R"({"prefixes":["QORVEX:PONG"],"timeoutMs":60})"), ok("null"));
  EXPECT_EQ(call("serial_disconnect", "{}"), ok("null"));
  EXPECT_EQ(call("serial_disconnect", "{}"), ok("null"));
  EXPECT_EQ(call("serial_request", R"({"args":{"command":"QORVEX:PING","timeoutMs":10}})"), error("NOT_CONNECTED"));
  // One ping from the connect, two from the requests, then HAPPY. The wait sends nothing, and
  // neither does the request after the disconnect. The script is still readable because the opener
  // shares ownership of it with the closed port.
  EXPECT_EQ(opener.script->lines(),
            (std::vector<std::string>{"QORVEX:PING", "QORVEX:PING", "QORVEX:PING", "QORVEX:HAPPY"}));
}

TEST_F(SerialCommandsTest, RequestArgumentsAreCheckedBeforeAnyWork) {
  // No port is open here, so a request that got past argument checking would answer NOT_CONNECTED
  // instead of these texts. A repeated field is an error rather than the last value winning.
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "invalid args `args` for command `serial_request`: command serial_request missing required key args"},
      {R"({"args":{"command":"QORVEX:PING"}})",
       "invalid args `args` for command `serial_request`: missing field `timeoutMs`"},
      {R"({"args":{"command":"QORVEX:PING","timeoutMs":1000.5}})",
       "invalid args `args` for command `serial_request`: invalid type: floating point `1000.5`, expected u64"},
      {R"({"args":{"command":"QORVEX:PING","timeoutMs":-1}})",
       "invalid args `args` for command `serial_request`: invalid type: integer `-1`, expected u64"},
      {R"({"args":{"command":"QORVEX:PING","timeoutMs":5,"timeoutMs":6}})",
       "invalid args `args` for command `serial_request`: duplicate field `timeoutMs`"},
      {R"({"args":{"command":"QORVEX:PING","timeoutMs":5,"prefixes":"QORVEX:PONG"}})",
       "invalid args `args` for command `serial_request`: invalid type: string \"QORVEX:PONG\", expected a sequence"},
  };
  for (const auto& [args, text] : cases) EXPECT_EQ(call("serial_request", args), error(text)) << args;
  EXPECT_EQ(call("serial_wait_response", R"({"prefixes":[]})"),
            error("invalid args `timeoutMs` for command `serial_wait_response`: command serial_wait_response "
                  "missing required key timeoutMs"));
  EXPECT_EQ(call("serial_ota_begin", R"({"args":{"beginCommand":"QORVEX:OTA_BEGIN:x","targetSlot":"ota_1",)"
                                     R"("imageSize":10}})"),
            error("invalid args `args` for command `serial_ota_begin`: missing field `releaseId`"));
  EXPECT_EQ(call("serial_ota_transfer", R"({"args":{"binaryPath":"/x","imageSize":10,"windowSize":-4}})"),
            error("invalid args `args` for command `serial_ota_transfer`: invalid type: integer `-4`, expected u64"));
  EXPECT_TRUE(opener.opened_paths.empty());
}

TEST_F(SerialCommandsTest, PortListIsAJsonArrayBestFirst) {
  // The raw strings need the j delimiter because the label contains )" which would end a plain
  // R"(...)" literal early.
  EXPECT_EQ(call("serial_list_ports", "{}"),
            ok(R"j([{"path":"/dev/ttyACM0","label":"Qorvex USB (ttyACM0)","vid":12346,"pid":4097,)j"
               R"j("serialNumber":null,"product":"Qorvex Focus","manufacturer":null,"known":true,"score":100}])j"));
}

TEST_F(SerialCommandsTest, FailedSerialTaskAnswersSerialTaskFailedAndFreesThePort) {
  ports.explode = true;
  auto answer = call("serial_list_ports", "{}");
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.text.starts_with("SERIAL_TASK_FAILED: ")) << answer.text;
  EXPECT_NE(answer.text.find("enumeration exploded"), std::string::npos);

  // The script throws from inside the port's write, once the handshake line is complete, so the
  // exception leaves the connect while it is using the port.
  opener.answer = [](const std::string&) -> std::vector<std::string> { throw std::runtime_error("device script"); };
  answer = call("serial_connect", R"({"path":"/dev/ttyACM0"})");
  EXPECT_TRUE(answer.text.starts_with("SERIAL_TASK_FAILED: ")) << answer.text;
  // The lock was released on the way out: status still answers.
  EXPECT_TRUE(call("serial_status", "{}").ok);
}

TEST_F(SerialCommandsTest, OtaSessionCommands) {
  EXPECT_EQ(call("serial_ota_begin_session", "{}"), error("NOT_CONNECTED"));
  ASSERT_TRUE(call("serial_connect", R"({"path":"/dev/ttyACM0"})").ok);
  EXPECT_EQ(call("serial_ota_begin_session", "{}"), ok("null"));
  // A second session is refused while the first is active, and so are ordinary requests and a new
  // connect.
  EXPECT_EQ(call("serial_ota_begin_session", "{}"), error("OTA_SESSION_BUSY"));
  EXPECT_EQ(call("serial_request", R"({"args":{"command":"QORVEX:PING","timeoutMs":10}})"), error("OTA_SESSION_BUSY"));
  EXPECT_EQ(call("serial_connect", R"({"path":"/dev/ttyACM0"})"), error("OTA_SESSION_BUSY"));
  EXPECT_TRUE(call("serial_status", "{}").text.find(R"("otaActive":true)") != std::string::npos);
  EXPECT_EQ(call("serial_ota_abort", "{}"), ok("null"));
  EXPECT_EQ(call("serial_ota_end_session", "{}"), ok("null"));
  // Ending a session that has already ended still succeeds, so cleanup may run twice.
  EXPECT_EQ(call("serial_ota_end_session", "{}"), ok("null"));
  EXPECT_EQ(call("serial_ota_begin", R"({"args":{"beginCommand":"QORVEX:OTA_BEGIN:x","targetSlot":"ota_1",)"
                                     R"("imageSize":10,"releaseId":"r1"}})"),
            error("OTA_SESSION_INACTIVE"));
  EXPECT_EQ(call("serial_ota_end", "{}"), error("OTA_SESSION_INACTIVE"));
  // The file doesn't exist either, but the answer names the session: that check comes before any
  // complaint about the file.
  EXPECT_EQ(call("serial_ota_transfer", R"({"args":{"binaryPath":"/nonexistent","imageSize":10,"windowSize":1024}})"),
            error("OTA_SESSION_INACTIVE"));
}

TEST_F(SerialCommandsTest, StatusOnTheMainThreadDoesNotWaitForAHeldPort) {
  ASSERT_TRUE(call("serial_connect", R"({"path":"/dev/ttyACM0"})").ok);
  // The first promise reports that the lock is held, the second lets the thread release it.
  // Without the first, the status could run before the lock was taken and the test would prove
  // nothing.
  std::promise<void> holding;
  std::promise<void> release;
  std::thread transfer([&] {
    auto held = manager.lock_port();  // as an OTA transfer does for minutes
    holding.set_value();
    release.get_future().wait();
  });
  holding.get_future().wait();
  auto status = std::async(std::launch::async, [&] { return call("serial_status", "{}"); });
  // This limit is real time, not the fake clock's, since it measures whether a thread is blocked.
  const bool in_time = status.wait_for(2s) == std::future_status::ready;
  // Release and join come before the assertion, because a failing ASSERT_TRUE returns at once:
  // destroying a joinable thread ends the program, and the async future's destructor would wait
  // for a status call still stuck on the port.
  release.set_value();
  transfer.join();
  ASSERT_TRUE(in_time) << "serial_status waited for the port";
  EXPECT_EQ(status.get(), ok(R"({"connected":true,"path":"/dev/ttyACM0","connectionId":1,"otaActive":false,)"
                             R"("evidence":"port=/dev/ttyACM0; connection=1; exclusive=true; verified=true"})"));
}

}  // namespace
}  // namespace qorvex
