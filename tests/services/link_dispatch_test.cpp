// The device link as the front end reaches it: JSON requests to the program's dispatcher
// (qorvex-dispatch) and the emulated device on a pseudo-terminal, both real processes.
// The handshake, the exchange, the command gate, a lost link, a stale connection and a
// write that times out.
#include "child_processes.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::DispatchProcess;
using testing::EmulatorProcess;

// Builds the arguments of `serial_request`. Without `connection` the expected id is sent as null
// and the line goes to whichever connection is open; with an id, the request is refused once that
// connection is gone. Empty `prefixes` mean that no reply is awaited.
Json request(const std::string& command, std::vector<std::string> prefixes, uint64_t timeout_ms = 1500,
             std::optional<uint64_t> connection = std::nullopt) {
  Json args = Json::object();
  args["command"] = command;
  args["prefixes"] = prefixes;
  args["timeoutMs"] = timeout_ms;
  args["preserveInput"] = false;
  args["expectedConnectionId"] = connection ? Json(*connection) : Json(nullptr);
  return Json{{"args", args}};
}

// The whole expected answer of `serial_status`. While disconnected the path is null and `path` is
// ignored, but the id keeps its last value: status_text(false, "", 1, false, false) contains
// "port=none; connection=1; exclusive=false; verified=false".
std::string status_text(bool connected, const std::string& path, uint64_t id, bool ota, bool verified) {
  Json status = Json::object();
  status["connected"] = connected;
  status["path"] = connected ? Json(path) : Json(nullptr);
  status["connectionId"] = id;
  status["otaActive"] = ota;
  status["evidence"] = "port=" + (connected ? path : std::string("none")) + "; connection=" + std::to_string(id) +
                       "; exclusive=" + (connected ? "true" : "false") + "; verified=" + (verified ? "true" : "false");
  return "ok " + status.dump();
}

class LinkDispatchTest : public ::testing::Test {
 protected:
  // The emulator has to be ready first, because the program is started with the path of the
  // emulator's ports file in its environment. `knobs` go to the emulator unchanged and select how
  // it misbehaves.
  void start(std::vector<std::string> knobs = {}) {
    device.emplace(scratch / "device", std::move(knobs));
    ASSERT_TRUE(device->ready()) << "the emulator did not start";
    program.emplace(scratch / "home", std::map<std::string, std::string>{{"QORVEX_TEST_SERIAL_PORTS",
                                                                           device->ports_file()}});
    ASSERT_TRUE(program->running());
  }
  std::string connect(const std::string& path) { return program->call("serial_connect", Json{{"path", path}}); }
  std::string connect() { return connect(device->link()); }

  // The order of these members matters at the end of a test: the program is destroyed first and
  // the device after it, both before the scratch folder that holds their files.
  testing::ScratchDir scratch;
  std::optional<EmulatorProcess> device;
  std::optional<DispatchProcess> program;
};

// The device's record at the end is compared as a whole, so it also proves what was not sent: one
// PING for the handshake, and nothing of the request that held two lines.
TEST_F(LinkDispatchTest, ListedDeviceConnectsAndExchangesLines) {
  start();
  EXPECT_EQ(program->call("serial_list_ports"),
            R"j(ok [{"path":")j" + device->link() + R"j(","label":"Qorvex USB (dev)","vid":12346,"pid":4097,)j"
            R"j("serialNumber":"QVX-EMU-0001","product":"Qorvex Focus (emulated)","manufacturer":"Qorvex",)j"
            R"j("known":true,"score":100}])j");
  // The id is 0 until a port has been opened. The first connection gets 1.
  EXPECT_EQ(program->call("serial_status"), status_text(false, "", 0, false, false));
  EXPECT_EQ(connect(), R"(ok {"connectionId":1,"response":"QORVEX:PONG:1.3.0"})");
  EXPECT_EQ(program->call("serial_status"), status_text(true, device->link(), 1, false, true));

  struct Case {
    const char* name;
    Json args;
    std::string answer;
  };
  // Some rows name connection 1 and some name none, and both kinds are served. Silence is no
  // error: a line without prefixes answers null without waiting, and a line the device ignores
  // answers null after its 60 ms. The line break is refused before anything is written, so the
  // REBOOT behind it cannot slip through.
  const Case cases[] = {
      {"habit cue", request("QORVEX:WALKING", {"command: walking habit", "animation queue full"}, 2000, 1),
       R"(ok "command: walking habit")"},
      {"sleep schedule", request("QORVEX:SLEEP_SCHEDULE:1:1380:420:600:5", {"QORVEX:SLEEP_OK:"}, 1800),
       R"(ok "QORVEX:SLEEP_OK:1:1380:420:600:5")"},
      {"note the device cannot read", request("QORVEX:NOTE_SHOW:!!", {"QORVEX:NOTE_OK:", "QORVEX:NOTE_ERR:"}, 2200, 1),
       R"(ok "QORVEX:NOTE_ERR:bad_payload")"},
      {"cue line without reply", request("QORVEX:HAPPY", {}, 0, 1), "ok null"},
      {"line the device ignores", request("QORVEX:PREVIEW:IDLE", {"QORVEX:NEVER"}, 60), "ok null"},
      {"two lines in one", request("QORVEX:HAPPY\nQORVEX:REBOOT", {"QORVEX:REBOOT_OK"}, 500),
       "error WRITE_FAILED: Command must be a single line."},
  };
  for (const auto& c : cases) EXPECT_EQ(program->call("serial_request", c.args), c.answer) << c.name;
  // Only the start of the reply is compared, up to the protocol number; the fields after it are
  // left open.
  const std::string info = program->call("serial_request", request("QORVEX:INFO?", {"QORVEX:INFO:"}, 2200, 1));
  EXPECT_TRUE(info.starts_with(R"(ok "QORVEX:INFO:fw=1.3.0;hw=esp32s3-amoled-1.64;proto=3;)")) << info;
  // Nothing was asked here, so the wait runs out with null. The PONG of the handshake has been
  // used up and is not handed out a second time.
  EXPECT_EQ(program->call("serial_wait_response", Json{{"prefixes", {"QORVEX:PONG"}}, {"timeoutMs", 60}}), "ok null");

  EXPECT_EQ(program->call("serial_disconnect"), "ok null");
  EXPECT_EQ(program->call("serial_status"), status_text(false, "", 1, false, false));
  // Disconnecting with no port open succeeds as well, so a caller need not check the status first.
  EXPECT_EQ(program->call("serial_disconnect"), "ok null");
  EXPECT_EQ(device->received(),
            (std::vector<std::string>{"QORVEX:PING", "QORVEX:WALKING", "QORVEX:SLEEP_SCHEDULE:1:1380:420:600:5",
                                      "QORVEX:NOTE_SHOW:!!", "QORVEX:HAPPY", "QORVEX:PREVIEW:IDLE", "QORVEX:INFO?"}));
  // Neither the exchange nor a disconnect that was asked for produces an event.
  EXPECT_TRUE(program->take_events().empty());
}

// The identity reply arrives in pieces and among other output, so the program has to assemble
// lines and pass over the ones that do not fit before it finds the PONG.
TEST_F(LinkDispatchTest, NoisySplitRepliesStillIdentifyTheDevice) {
  start({"--noise", "--split-writes"});
  EXPECT_EQ(connect(), R"(ok {"connectionId":1,"response":"QORVEX:PONG:1.3.0"})");
}

// The port was opened before the handshake failed, so the attempt uses up an id: the status shows
// 1, yet disconnected. The three PINGs in the device's record are the three tries.
TEST_F(LinkDispatchTest, GarbledIdentityFailsAfterThreeTriesAndClosesThePort) {
  start({"--malformed"});
  EXPECT_EQ(connect(), "error IDENTIFY_FAILED: Qorvex did not answer the identity handshake.");
  EXPECT_EQ(program->call("serial_status"), status_text(false, "", 1, false, false));
  EXPECT_EQ(device->received(), (std::vector<std::string>{"QORVEX:PING", "QORVEX:PING", "QORVEX:PING"}));
}

// Here no reply comes at all, so the handshake has to end by its own time limit. The outcome is
// the same as for a garbled reply: the port is closed and the id is used up.
TEST_F(LinkDispatchTest, SilentDeviceFailsTheHandshake) {
  start({"--silent"});
  EXPECT_EQ(connect(), "error IDENTIFY_FAILED: Qorvex did not answer the identity handshake.");
  EXPECT_EQ(program->call("serial_status"), status_text(false, "", 1, false, false));
}

// Only character devices are opened; what else a path names is refused before any open,
// and links (as /dev/serial/by-id has them) are followed.
TEST_F(LinkDispatchTest, ConnectOpensOnlyCharacterDevices) {
  start();
  const fs::path odd = scratch / "odd";
  fs::create_directories(odd / "folder");
  { std::ofstream(odd / "firmware.bin") << "QORVEX:PONG\n"; }
  // A named pipe is a telling case, because opening one with nobody at the other end can block.
  // The refusal must come from looking at the path, not from trying it.
  ASSERT_EQ(::mkfifo((odd / "pipe").c_str(), 0600), 0);
  // Binding is what creates the socket file. The descriptor stays open until the end of the test.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (odd / "socket").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Two links with opposite outcomes: the one to a regular file is refused with the kind of its
  // target, the one to the emulator's terminal connects.
  fs::create_symlink(odd / "firmware.bin", odd / "link-to-file");
  fs::create_symlink(device->link(), odd / "usb-Qorvex_Focus_QVX-EMU-0001-if00");

  // Being a character device is not enough: /dev/null is one, but it is no terminal and is refused
  // too. A path that does not exist gets a different text, so the front end can tell it from a
  // wrong kind of file.
  const std::pair<fs::path, std::string> refused[] = {
      {odd / "firmware.bin", "error OPEN_FAILED: not a serial device (a regular file)"},
      {odd / "folder", "error OPEN_FAILED: not a serial device (a folder)"},
      {odd / "pipe", "error OPEN_FAILED: not a serial device (a named pipe)"},
      {odd / "socket", "error OPEN_FAILED: not a serial device (a socket)"},
      {odd / "link-to-file", "error OPEN_FAILED: not a serial device (a regular file)"},
      {"/dev/null", "error OPEN_FAILED: not a serial device (a character device that is no terminal)"},
      {odd / "missing", "error OPEN_FAILED: device not found"},
  };
  for (const auto& [path, answer] : refused) EXPECT_EQ(connect(path.string()), answer) << path;
  // An id of 0 after seven attempts is the proof, since even a failed handshake would have raised
  // it to 1.
  EXPECT_EQ(program->call("serial_status"), status_text(false, "", 0, false, false)) << "no port was ever opened";

  const std::string by_id = (odd / "usb-Qorvex_Focus_QVX-EMU-0001-if00").string();
  EXPECT_EQ(connect(by_id), R"(ok {"connectionId":1,"response":"QORVEX:PONG:1.3.0"})");
  // The status repeats the path as it was given, not the terminal the link leads to.
  EXPECT_EQ(program->call("serial_status"), status_text(true, by_id, 1, false, true));
  ::close(sock);
}

// The first program has to hold the port for the whole test. The second one has its own home and
// no list of test ports; it is handed the path directly, so the refusal comes from opening the
// port.
TEST_F(LinkDispatchTest, SecondProgramFindsThePortTaken) {
  start();
  ASSERT_EQ(connect(), R"(ok {"connectionId":1,"response":"QORVEX:PONG:1.3.0"})");
  DispatchProcess other(scratch / "other-home");
  EXPECT_EQ(other.call("serial_connect", Json{{"path", device->link()}}),
            "error EXCLUSIVE_ACCESS_FAILED: the port is in use by another application");
}

TEST_F(LinkDispatchTest, LostLinkClosesThePortAndAStaleConnectionIsRefused) {
  start();
  ASSERT_EQ(connect(), R"(ok {"connectionId":1,"response":"QORVEX:PONG:1.3.0"})");
  device->stop();  // the device leaves the bus
  const std::string lost = program->call("serial_request", request("QORVEX:PING", {"QORVEX:PONG"}, 1500, 1));
  // Whether the write or the read notices the loss first depends on timing, so either error is
  // accepted.
  EXPECT_TRUE(lost.starts_with("error READ_FAILED: ") || lost.starts_with("error WRITE_FAILED: ")) << lost;
  // The failed request has already closed the port, without a call to `serial_disconnect`. The id
  // stays at 1 until the next connection.
  EXPECT_EQ(program->call("serial_status"), status_text(false, "", 1, false, false));
  EXPECT_EQ(program->call("serial_request", request("QORVEX:PING", {"QORVEX:PONG"}, 100)), "error NOT_CONNECTED");

  // The new emulator records into the same file. Removing the old one leaves only lines from the
  // second link in it, which the exact comparison below depends on.
  fs::remove(scratch / "device" / "lines.txt");
  device.emplace(scratch / "device");  // back under the same path
  ASSERT_TRUE(device->ready());
  EXPECT_EQ(connect(), R"(ok {"connectionId":2,"response":"QORVEX:PONG:1.3.0"})");
  // A request meant for the first link never reaches the second.
  EXPECT_EQ(program->call("serial_request", request("QORVEX:REBOOT", {"QORVEX:REBOOT_OK"}, 500, 1)),
            "error NOT_CONNECTED");
  // The first 16 characters are exactly `ok "QORVEX:INFO:`; what follows describes the device and
  // is not compared.
  EXPECT_EQ(program->call("serial_request", request("QORVEX:INFO?", {"QORVEX:INFO:"}, 2200, 2)).substr(0, 16),
            R"(ok "QORVEX:INFO:)");
  // The refused REBOOT is absent, so the stale id was caught before anything was written.
  EXPECT_EQ(device->received(), (std::vector<std::string>{"QORVEX:PING", "QORVEX:INFO?"}));
  EXPECT_EQ(program->call("serial_status"), status_text(true, device->link(), 2, false, true));
}

// A timeout is treated differently from a lost link: the request fails, but the connection keeps
// its id and its verified state and can be used again.
TEST_F(LinkDispatchTest, WriteThatTimesOutLeavesThePortOpen) {
  start();
  ASSERT_EQ(connect(), R"(ok {"connectionId":1,"response":"QORVEX:PONG:1.3.0"})");
  device->freeze();  // the device stops reading: the line fills up
  // One MiB, 1048576 bytes, is far more than a terminal buffers, so the write is bound to stall
  // while the device is frozen.
  const std::string flood(1 << 20, 'A');
  const std::string timed_out = program->call("serial_request", request("QORVEX:CLOUD_PROOF:" + flood, {}, 0, 1));
  // The total counts the end of the line as well: 19 bytes of command, 1048576 of filler and 1 for
  // the line end make 1048596. How many bytes got through before the timeout varies, so that
  // number in the message is not checked.
  const std::string total = std::to_string(std::string("QORVEX:CLOUD_PROOF:").size() + flood.size() + 1);
  EXPECT_TRUE(timed_out.starts_with("error WRITE_FAILED: Timed out while writing ")) << timed_out.substr(0, 200);
  EXPECT_TRUE(timed_out.ends_with("/" + total + " bytes.")) << timed_out.substr(0, 200);
  EXPECT_EQ(program->call("serial_status"), status_text(true, device->link(), 1, false, true));

  // The device has to read again before the next request, which would otherwise meet the same full
  // line. The NORMAL line below asks for no reply, so it answers null although the device takes it
  // as the tail of the cut line.
  device->thaw();
  // The device still holds the cut line; the next line ends it, the one after is heard.
  EXPECT_EQ(program->call("serial_request", request("QORVEX:NORMAL", {}, 0, 1)), "ok null");
  EXPECT_EQ(program->call("serial_request", request("QORVEX:PING", {"QORVEX:PONG"}, 1500, 1)),
            R"(ok "QORVEX:PONG:1.3.0")");
}

TEST_F(LinkDispatchTest, OtaSessionGatesEveryOtherLine) {
  start();
  ASSERT_EQ(connect(), R"(ok {"connectionId":1,"response":"QORVEX:PONG:1.3.0"})");
  EXPECT_EQ(program->call("serial_ota_begin_session"), "ok null");
  EXPECT_EQ(program->call("serial_ota_begin_session"), "error OTA_SESSION_BUSY");

  // The gate looks at the exact text. OTA_END with a trailing space, OTA_ABORTX and a bare
  // OTA_BEGIN are refused although they resemble update commands. The chunk and the abort pass and
  // are answered by the device itself: STATE, because no update was begun, and then ABORTED.
  const std::pair<Json, std::string> cases[] = {
      {request("QORVEX:PING", {"QORVEX:PONG"}), "error OTA_SESSION_BUSY"},
      {request("QORVEX:INFO?", {"QORVEX:INFO:"}, 1500, 1), "error OTA_SESSION_BUSY"},
      {request("QORVEX:OTA_END ", {"QORVEX:OTA_ERROR:"}), "error OTA_SESSION_BUSY"},
      {request("QORVEX:OTA_ABORTX", {"QORVEX:OTA_ABORTED"}), "error OTA_SESSION_BUSY"},
      {request("QORVEX:OTA_BEGIN", {"QORVEX:OTA_ERROR:"}), "error OTA_SESSION_BUSY"},
      {request("QORVEX:OTA_CHUNK:0:AAAA", {"QORVEX:OTA_ACK:", "QORVEX:OTA_ERROR:"}), R"(ok "QORVEX:OTA_ERROR:STATE")"},
      {request("QORVEX:OTA_ABORT", {"QORVEX:OTA_ABORTED"}), R"(ok "QORVEX:OTA_ABORTED")"},
  };
  for (const auto& [args, answer] : cases) EXPECT_EQ(program->call("serial_request", args), answer) << args.dump();
  EXPECT_EQ(connect(), "error OTA_SESSION_BUSY");
  // Waiting sends nothing to the device, so it stays allowed during a session and simply runs out
  // here.
  EXPECT_EQ(program->call("serial_wait_response", Json{{"prefixes", {"QORVEX:PONG"}}, {"timeoutMs", 60}}), "ok null");
  EXPECT_EQ(program->call("serial_status"), status_text(true, device->link(), 1, true, true));

  // A disconnect does not end the session: connecting stays refused until it is ended.
  EXPECT_EQ(program->call("serial_disconnect"), "ok null");
  // The session and the connection are independent: the port is closed, yet `otaActive` is still
  // true.
  EXPECT_EQ(program->call("serial_status"), status_text(false, "", 1, true, false));
  EXPECT_EQ(connect(), "error OTA_SESSION_BUSY");
  EXPECT_EQ(program->call("serial_ota_end_session"), "ok null");
  EXPECT_EQ(connect(), R"(ok {"connectionId":2,"response":"QORVEX:PONG:1.3.0"})");
  // Four lines in all: the two handshakes and the two lines that passed the gate. Every refused
  // request was stopped inside the program.
  EXPECT_EQ(device->received(), (std::vector<std::string>{"QORVEX:PING", "QORVEX:OTA_CHUNK:0:AAAA", "QORVEX:OTA_ABORT",
                                                          "QORVEX:PING"}));
}

}  // namespace
}  // namespace qorvex
