// The device link against the device emulator on a real pseudo-terminal: the Linux port
// layer, the exchange and the emulator's side of the protocol together.
#include "core/serial/line_exchange.h"
#include "core/serial/port_connection.h"
#include "core/serial/port_listing.h"
#include "device_emulator.h"
#include "platform/linux/serial_listed_file.h"
#include "platform/linux/serial_tty.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Drives the serial link against the device emulator over a pseudo-terminal. The fixture tests
// start an emulator inside the test process, with knobs that delay or distort its answers, connect
// through open_and_identify and then send lines with request. They compare the replies and, in
// places, the lines the device recorded. The last test spawns the emulator as a separate program,
// finds its port through a ports file and stops it with a signal; environ is passed to that child.
extern char** environ;

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using emulator::DeviceEmulator;
using emulator::Knobs;

class EmulatorLinkTest : public ::testing::Test {
 protected:
  // Has to run before path() or any use of device, which is null until then. Knobs given here
  // already apply to the handshake; a test that wants a normal handshake changes them later
  // through device->update.
  void start(Knobs knobs = {}) {
    std::string error;
    device = DeviceEmulator::start(scratch / "qorvex-device", std::move(knobs), std::nullopt, &error);
    ASSERT_TRUE(device) << error;
  }
  std::string path() { return device->port_path().string(); }

  // The result has two levels: an error means the link failed, while success with an empty Reply
  // means that no matching line came in time or that none was asked for. A reply matches if it
  // starts with one of the prefixes.
  Result<Reply> request(const std::string& line, std::vector<std::string> prefixes, uint64_t timeout_ms = 1500) {
    return request_reply(manager, LineRequest{line, std::move(prefixes), {}, false, std::nullopt}, timeout_ms);
  }

  // Members are destroyed in reverse order: the manager goes before the opener it was built from,
  // and the device before the folder that holds its link.
  testing::ScratchDir scratch;
  std::unique_ptr<DeviceEmulator> device;
  TtySerialPortOpener opener;
  SerialManager manager{opener};
};

TEST_F(EmulatorLinkTest, ConnectsWithTheHandshakeAndExchangesLines) {
  start();
  auto connected = open_and_identify(manager, path());
  ASSERT_TRUE(connected.ok()) << connected.error();
  EXPECT_EQ(connected->connection_id, 1u);
  EXPECT_EQ(connected->response, "QORVEX:PONG:1.3.0");
  EXPECT_EQ(manager.evidence(), "port=" + path() + "; connection=1; exclusive=true; verified=true");

  auto info = request("QORVEX:INFO?", {"QORVEX:INFO:"});
  ASSERT_TRUE(info.ok()) << info.error();
  ASSERT_TRUE(info->has_value());
  EXPECT_TRUE((*info)->starts_with("QORVEX:INFO:fw=1.3.0;hw=esp32s3-amoled-1.64;proto=3;"));

  // These answers have no QORVEX: prefix, so the request lists the plain texts for both results;
  // the first one arrives here.
  auto habit = request("QORVEX:WALKING", {"command: walking habit", "animation queue full"});
  EXPECT_EQ(*habit, Reply("command: walking habit"));
  // With no prefixes the call does not wait for an answer, so the device may not have read the
  // line yet. The wait below is needed before its received lines are compared.
  EXPECT_EQ(*request("QORVEX:HAPPY", {}), Reply());
  EXPECT_TRUE(device->wait_for_line([](const std::string& l) { return l == "QORVEX:HAPPY"; }, 2s));
  EXPECT_EQ(device->received(),
            (std::vector<std::string>{"QORVEX:PING", "QORVEX:INFO?", "QORVEX:WALKING", "QORVEX:HAPPY"}));
}

TEST_F(EmulatorLinkTest, NoiseAndRepliesSplitIntoSmallWritesStillMatch) {
  Knobs knobs;
  knobs.noise = true;
  knobs.split_writes = true;
  start(knobs);
  ASSERT_TRUE(open_and_identify(manager, path()).ok());
  auto proof = request("QORVEX:PAIR_PROOF:abc123:inst-1", {"QORVEX:PAIR_PROOF:"});
  ASSERT_TRUE(proof->has_value());
  // Checking the length of the whole reply shows that the pieces were joined without losing any or
  // mixing in noise.
  EXPECT_EQ((*proof)->size(), std::string("QORVEX:PAIR_PROOF:").size() + 64);
}

TEST_F(EmulatorLinkTest, ThrottledLineCarriesALongLine) {
  Knobs knobs;
  knobs.throttle = true;
  start(knobs);
  ASSERT_TRUE(open_and_identify(manager, path()).ok());
  const std::string payload(600, 'A');  // about 50 ms on the wire each way
  auto proof = request("QORVEX:CLOUD_PROOF:" + payload, {"QORVEX:CLOUD_PROOF:"});
  ASSERT_TRUE(proof.ok()) << proof.error();
  EXPECT_TRUE(proof->has_value());
}

TEST_F(EmulatorLinkTest, LateReplyIsNullAndDoesNotLeakIntoTheNextRequest) {
  start();
  ASSERT_TRUE(open_and_identify(manager, path()).ok());
  // Set only after connecting, so the handshake itself is not delayed.
  device->update([](Knobs& k) { k.reply_delay = 250ms; });
  // The 60 ms limit ends long before the 250 ms delay. Running out of time gives an empty reply,
  // not an error, and the link stays open.
  EXPECT_EQ(*request("QORVEX:INFO?", {"QORVEX:INFO:"}, 60), Reply());
  std::this_thread::sleep_for(300ms);  // the late reply arrives now
  device->update([](Knobs& k) { k.reply_delay = 0ms; });
  // The prefixes include the one of the late INFO reply on purpose: if that line were still
  // buffered, it would match first and be returned here.
  auto next = request("QORVEX:SLEEP_SCHEDULE:1:1380:420:600:5", {"QORVEX:SLEEP_OK:", "QORVEX:INFO:"});
  EXPECT_EQ(*next, Reply("QORVEX:SLEEP_OK:1:1380:420:600:5"));
}

TEST_F(EmulatorLinkTest, GarbledIdentityFailsTheConnectAndClosesThePort) {
  Knobs knobs;
  knobs.malformed = true;
  start(knobs);
  EXPECT_EQ(open_and_identify(manager, path()).error(),
            "IDENTIFY_FAILED: Qorvex did not answer the identity handshake.");
  EXPECT_FALSE(manager.status_snapshot().connected);
  // The handshake sent three lines before it gave up.
  EXPECT_EQ(device->received().size(), 3u);
}

TEST_F(EmulatorLinkTest, SecondProgramCannotOpenThePort) {
  start();
  ASSERT_TRUE(open_and_identify(manager, path()).ok());
  // A separate manager has no knowledge of the first one's connection, so the refusal has to come
  // from the port itself. A path that does not exist gives a different error.
  SerialManager other{opener};
  EXPECT_EQ(open_and_identify(other, path()).error(),
            "EXCLUSIVE_ACCESS_FAILED: the port is in use by another application");
  EXPECT_EQ(open_and_identify(other, (scratch / "nothing-here").string()).error(), "OPEN_FAILED: device not found");
}

TEST_F(EmulatorLinkTest, RestartClosesTheLinkAndTheDeviceCanBeReachedAgain) {
  start();
  ASSERT_TRUE(open_and_identify(manager, path()).ok());
  auto rebooting = request("QORVEX:REBOOT", {"QORVEX:REBOOT_OK", "QORVEX:REBOOT_ERR:"});
  ASSERT_TRUE(rebooting.ok()) << rebooting.error();
  EXPECT_EQ(*rebooting, Reply("QORVEX:REBOOT_OK"));
  ASSERT_TRUE(device->wait_for_line([](const std::string& l) { return l == "QORVEX:REBOOT"; }, 1s));

  // The next exchange finds the line gone: a read or write failure, and the port closes.
  Result<Reply> lost = Reply();
  // An empty reply still counts as ok, so the loop keeps asking until the link reports an error,
  // at most 20 times with a 100 ms limit each.
  for (int i = 0; i < 20 && lost.ok(); ++i) lost = request("QORVEX:PING", {"QORVEX:PONG"}, 100);
  ASSERT_FALSE(lost.ok());
  EXPECT_TRUE(lost.error().starts_with("READ_FAILED: ") || lost.error().starts_with("WRITE_FAILED: ")) << lost.error();
  auto status = manager.status_snapshot();
  EXPECT_FALSE(status.connected);
  // Closing the port keeps the number of the last connection; only the next successful connect
  // raises it to 2.
  EXPECT_EQ(status.connection_id, 1u);

  // Waits for the restart to be counted before asking for online(), which could still be true from
  // before the reboot. Each loop gives up after about 2 seconds.
  for (int i = 0; i < 100 && device->restarts() == 0; ++i) std::this_thread::sleep_for(20ms);
  for (int i = 0; i < 100 && !device->online(); ++i) std::this_thread::sleep_for(20ms);
  auto again = open_and_identify(manager, path());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->connection_id, 2u);
}

TEST_F(EmulatorLinkTest, WaitingReaderSeesTheHangUpAtOnce) {
  start();
  ASSERT_TRUE(open_and_identify(manager, path()).ok());
  std::optional<Result<Reply>> waited;
  auto began = std::chrono::steady_clock::now();
  // The reader would wait 10 seconds for a line that never comes. Finishing within the 3 seconds
  // checked below shows that the hang-up ended the wait and not the timeout.
  std::thread reader([&] { waited = wait_reply(manager, {"QORVEX:NEVER"}, 10000); });
  // Gives the reader time to be waiting when the device disappears.
  std::this_thread::sleep_for(100ms);
  device.reset();  // the device leaves the bus
  // The join has to come before waited is read, since the other thread writes it.
  reader.join();
  ASSERT_TRUE(waited);
  EXPECT_FALSE(waited->ok());
  EXPECT_TRUE(waited->error().starts_with("READ_FAILED: ")) << waited->error();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
  EXPECT_FALSE(manager.status_snapshot().connected);
}

// The emulator program, as the demo and the program's end-to-end tests run it.
TEST(DeviceEmulatorProgram, ListsItsPortRecordsLinesAndStopsOnSignal) {
  testing::ScratchDir scratch;
  const std::string program = QORVEX_BINARY_DIR "/tests/tools/device-emulator/qorvex-device-emulator";
  const std::string link = (scratch / "dev").string();
  const std::string ports = (scratch / "ports.json").string();
  const std::string record = (scratch / "lines.txt").string();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Makes the pipe the child's standard output. The child then closes the read end, which only the
  // test uses.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {program, "--link", link, "--ports-file", ports, "--record", record, "--firmware=2.0.0"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn; the null
  // pointer ends the list.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  // Reads byte by byte up to the newline, which also waits until the program is ready. The test
  // has closed its own write end, so if the child exits early the read ends instead of blocking.
  std::string banner;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') banner += c;
  ::close(out[0]);
  EXPECT_EQ(banner, "READY " + link);

  // Answers the lookup for this one variable with the ports file and reports others as unset, so
  // the test's real environment has no influence and is not changed.
  auto listed = list_usb_ports(*make_system_serial_enumerator([&](const char* name) -> std::optional<std::string> {
    if (std::string(name) == kSerialPortsFileVariable) return ports;
    return std::nullopt;
  }));
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front().path, link);
  EXPECT_TRUE(listed.front().known);
  EXPECT_EQ(listed.front().score, 100u);

  TtySerialPortOpener opener;
  SerialManager manager{opener};
  auto connected = open_and_identify(manager, listed.front().path);
  ASSERT_TRUE(connected.ok()) << connected.error();
  EXPECT_EQ(connected->response, "QORVEX:PONG:2.0.0");
  manager.disconnect_port();

  ::kill(pid, SIGTERM);
  // The program must exit by itself with code 0; being killed by SIGTERM would make WIFEXITED
  // false.
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Read only after waitpid, when the program has ended and can write no more lines. The first
  // line is the handshake's ping.
  std::ifstream lines(record);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first, "QORVEX:PING");
  // The program has to remove its link when it stops.
  EXPECT_FALSE(std::filesystem::exists(link));
}

}  // namespace
}  // namespace qorvex
