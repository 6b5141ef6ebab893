// Firmware transfers through the program's dispatcher (qorvex-dispatch) to the emulated
// device: the begin replies, every acknowledgement fault, the device's own checks at the
// end, the restart with the new firmware, and which files may be streamed at all.
#include "child_processes.h"
#include "core/crypto/digest.h"
#include "core/firmware/firmware_folders.h"
#include "core/firmware/image_record.h"
#include "support/scratch_dir.h"
#include "test_signing_key.h"
#include "support/ota_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::DispatchProcess;
using testing::EmulatorProcess;

// The text stops just before the id, which can differ between connections, so replies are matched
// with starts_with and not compared whole.
constexpr char kConnected[] = R"(ok {"connectionId":)";

class OtaDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program gets the public half of the same key that signs the image record below, so the
    // signature in that record matches the key the program was launched with.
    program.emplace(scratch / "home", std::map<std::string, std::string>{},
                    std::vector<std::string>{"--firmware-key", signer.public_key_base64()});
    ASSERT_TRUE(program->running());
    image_path = firmware_images_root(program->local_data()) / "1.4.0" / "57" / "qorvex-1.4.0-57.bin";
    fs::create_directories(image_path.parent_path());
    // As a download leaves it: the image and the record of what was verified.
    std::ofstream(image_path, std::ios::binary) << image;
    ASSERT_TRUE(write_image_record(system_file_system(), image_path,
                                   {sha256_hex(image), signer.sign_base64(image)}).ok());
  }

  // A fresh device with `knobs` (and its own record of lines), connected.
  void start(std::vector<std::string> knobs = {}) {
    // The emulator is given the signer's public key too, so a signature made by any other key
    // fails on the device. The two delays are kept short, 50 ms and 100 ms, because many tests
    // start several devices.
    knobs.insert(knobs.end(), {"--signing-key", signer.public_key_base64(), "--prepare-ms", "50", "--reboot-ms",
                               "100"});
    device.reset();
    // The counter gives every start a new directory (device-1, device-2 and so on), so received()
    // cannot show lines left by the device of an earlier case.
    device.emplace(scratch / ("device-" + std::to_string(++devices)), std::move(knobs));
    ASSERT_TRUE(device->ready()) << "the emulator did not start";
    const std::string connected = program->call("serial_connect", Json{{"path", device->link()}});
    // Connecting puts one QORVEX:PING on the line, which a test that compares the whole of
    // received() has to count in.
    ASSERT_TRUE(connected.starts_with(kConnected)) << connected;
  }

  // Signature and digest are parameters so that a test can falsify one of them and leave the other
  // right. Slot, size and release are repeated beside the command text; the cases for mismatched
  // begin replies differ from these values.
  Json begin_args(const std::string& signature, const std::string& digest) {
    return Json{{"args",
                 {{"beginCommand", testing::begin_line(image, "rel-57", "1.4.0", signature, digest)},
                  {"targetSlot", "ota_1"},
                  {"imageSize", image.size()},
                  {"releaseId", "rel-57"}}}};
  }
  Json good_begin() { return begin_args(signer.sign_base64(image), testing::sha256_bytes(image)); }
  // With the default window of 1024 bytes and chunks of at most 384, a full window goes out as
  // 384, 384 and 256. The size is given apart from the path, so a refused path can still carry a
  // plausible size.
  static Json transfer_args(const std::string& path, uint64_t size, uint64_t window = 1024) {
    return Json{{"args", {{"binaryPath", path}, {"imageSize", size}, {"windowSize", window}}}};
  }
  Json transfer_args() const { return transfer_args(image_path.string(), image.size()); }

  // Begins a session and prepares the device; false (with a test failure) otherwise.
  bool prepared() {
    // Both calls are made before either is checked, and the checks are EXPECT_ because ASSERT_
    // cannot be used in a function that returns a value. Draining the events drops the "preparing"
    // phase, so a later take_events() starts with the transfer.
    const std::string session = program->call("serial_ota_begin_session");
    const std::string begun = program->call("serial_ota_begin", good_begin());
    EXPECT_EQ(session, "ok null");
    EXPECT_EQ(begun, "ok null");
    program->take_events();
    return session == "ok null" && begun == "ok null";
  }

  // The front end's closing steps after a failure: abort, then end the session.
  std::string abort_and_end() {
    // The abort goes out while the session is still open. Its answer is returned for the caller to
    // compare, whereas a failed session end is reported here.
    const std::string aborted = program->call("serial_ota_abort");
    EXPECT_EQ(program->call("serial_ota_end_session"), "ok null");
    return aborted;
  }

  // Chunks go out once each, in order, each starting where the one before ended, and
  // together they are the start of the image.
  bool sent_once_in_order(const std::vector<std::string>& chunks) const {
    std::string streamed;
    for (const auto& line : chunks) {
      // The offset expected in a line is the number of bytes decoded so far. After two chunks of
      // 384 the third must begin with QORVEX:OTA_CHUNK:768:, so a repeated, skipped or reordered
      // chunk fails at this comparison.
      const std::string head = "QORVEX:OTA_CHUNK:" + std::to_string(streamed.size()) + ":";
      if (!line.starts_with(head)) return false;
      auto data = base64_decode_strict(std::string_view(line).substr(head.size()));
      if (!data) return false;
      streamed += *data;
    }
    // A prefix is enough, because a transfer that was cut short has sent part of the image. An
    // empty list passes as well, so callers also check the number of chunks.
    return image.starts_with(streamed);
  }

  // Members are destroyed from the bottom up: the device, then the program, then the signer and
  // the scratch directory. Both processes are given paths below scratch, so it has to stay
  // declared ahead of them.
  testing::ScratchDir scratch;
  testing::TestSigningKey signer;
  // 5000 is not a multiple of the window: four windows of 1024 make 4096, and the last one carries
  // the remaining 904 bytes. That way a short final window is covered too.
  const std::string image = testing::image_bytes(5000);
  fs::path image_path;
  std::optional<DispatchProcess> program;
  std::optional<EmulatorProcess> device;
  int devices = 0;
};

TEST_F(OtaDispatchTest, WholeUpdateThenTheDeviceComesBackWithTheNewFirmware) {
  start();
  ASSERT_EQ(program->call("serial_ota_begin_session"), "ok null");
  ASSERT_EQ(program->call("serial_ota_begin", good_begin()), "ok null");
  // Taking the events here also empties the queue, so the list read after the transfer begins with
  // its first progress event.
  EXPECT_EQ(program->take_events(), std::vector<std::string>{R"(serial://ota-phase "preparing" to all)"});

  ASSERT_EQ(program->call("serial_ota_transfer", transfer_args()), "ok 5000");
  auto progress = program->take_events();
  ASSERT_FALSE(progress.empty());
  // Progress is reported by the window and not by the chunk: the first value is 1024, although the
  // first chunk ends at 384.
  EXPECT_EQ(progress.front(), R"(serial://ota-progress {"sent":1024,"total":5000} to all)");
  EXPECT_EQ(progress.back(), R"(serial://ota-progress {"sent":5000,"total":5000} to all)");
  const auto chunks = testing::chunk_lines(device->received());
  EXPECT_EQ(chunks.size(), 15u);  // five windows of three chunks: 384, 384, 256 and at the end 384, 384, 136
  EXPECT_TRUE(sent_once_in_order(chunks));

  EXPECT_EQ(program->call("serial_ota_end"), R"(ok "QORVEX:OTA_REBOOTING:1.4.0")");
  EXPECT_EQ(program->call("serial_ota_end_session"), "ok null");

  // The device restarts under the same path; the program finds it again.
  std::string again;
  // The first attempt is made at once, and 50 ms pass before each further one, which allows about
  // five seconds of waiting. Early attempts may fail because the device is still restarting.
  for (int i = 0; i < 100 && !again.starts_with(kConnected); ++i) {
    if (i > 0) std::this_thread::sleep_for(50ms);
    again = program->call("serial_connect", Json{{"path", device->link()}});
  }
  // The version in the PONG shows that the device now runs the release that was sent, and not
  // merely that the port opened again.
  EXPECT_TRUE(again.ends_with(R"(,"response":"QORVEX:PONG:1.4.0"})")) << again;
  Json info_request = {{"args", {{"command", "QORVEX:INFO?"}, {"prefixes", {"QORVEX:INFO:"}}, {"timeoutMs", 2200}}}};
  const std::string info = program->call("serial_request", info_request);
  // ota_1 is the target slot named in the begin request. The semicolons on both sides pin the
  // whole value, so a longer slot name would not match.
  EXPECT_NE(info.find(";slot=ota_1;"), std::string::npos) << info;
}

// One begin reply of the emulator, with the exact answer the program must give and the events it
// must emit. An empty list means that no phase event may appear.
struct BeginCase {
  const char* knob;
  std::string answer;
  std::vector<std::string> events;
};

TEST_F(OtaDispatchTest, BeginRepliesAreCheckedAgainstTheRelease) {
  // Two replies are accepted, and the phase event belongs to "preparing" alone. The mismatch cases
  // differ from the request in a single field each, which the error names; the malformed reply has
  // nothing between the colons where the slot belongs.
  const BeginCase cases[] = {
      {"--begin=preparing", "ok null", {R"(serial://ota-phase "preparing" to all)"}},
      {"--begin=ready", "ok null", {}},
      {"--begin=error:SIZE", "error QORVEX:OTA_ERROR:SIZE", {}},
      {"--begin=wrong-slot", "error OTA preparation response mismatch: target slot", {}},
      {"--begin=wrong-size", "error OTA preparation response mismatch: image size", {}},
      {"--begin=wrong-release", "error OTA preparation response mismatch: release", {}},
      {"--begin=small-partition", "error OTA preparation response mismatch: partition size", {}},
      {"--begin=malformed", "error Unexpected OTA response: QORVEX:OTA_READY::3145728:rel-57", {}},
  };
  for (const auto& c : cases) {
    // The device is new for every case but the program is the same one throughout, so each round
    // has to take its events and close its session before the next begins.
    start({c.knob});
    EXPECT_EQ(program->call("serial_ota_begin_session"), "ok null") << c.knob;
    EXPECT_EQ(program->call("serial_ota_begin", good_begin()), c.answer) << c.knob;
    EXPECT_EQ(program->take_events(), c.events) << c.knob;
    EXPECT_EQ(abort_and_end(), R"(ok "QORVEX:OTA_ABORTED")") << c.knob;
  }
}

TEST_F(OtaDispatchTest, BeginOutsideASessionOrWithoutItsPrefixSendsNothing) {
  start();
  // The device is connected at this point, so these three refusals come from the missing session
  // and not from a missing port.
  EXPECT_EQ(program->call("serial_ota_begin", good_begin()), "error OTA_SESSION_INACTIVE");
  EXPECT_EQ(program->call("serial_ota_transfer", transfer_args()), "error OTA_SESSION_INACTIVE");
  EXPECT_EQ(program->call("serial_ota_end"), "error OTA_SESSION_INACTIVE");
  EXPECT_EQ(program->call("serial_ota_begin_session"), "ok null");
  Json begin = good_begin();
  // The rest of the request stays valid; the command's prefix alone is wrong. The answer is the
  // same text as for a device that stays silent.
  begin["args"]["beginCommand"] = "QORVEX:OTA_START:abc";
  EXPECT_EQ(program->call("serial_ota_begin", begin), "error OTA_BEGIN was not accepted by the device.");
  EXPECT_EQ(program->call("serial_ota_end_session"), "ok null");
  // The single PING comes from connecting. Nothing else reached the device, so the refusals above
  // were made before anything was written to the line.
  EXPECT_EQ(device->received(), std::vector<std::string>{"QORVEX:PING"});
}

TEST_F(OtaDispatchTest, DeviceThatNeverAnswersTheBeginIsRefusedAfterFiveSeconds) {
  start({"--begin=silent"});
  EXPECT_EQ(program->call("serial_ota_begin_session"), "ok null");
  EXPECT_EQ(program->call("serial_ota_begin", good_begin()), "error OTA_BEGIN was not accepted by the device.");
  EXPECT_EQ(abort_and_end(), R"(ok "QORVEX:OTA_ABORTED")");
}

// One acknowledgement fault. The number after @ in the knob is the index of the chunk it strikes,
// counted from zero.
struct AckCase {
  const char* knob;
  std::string answer;
  std::size_t chunks_sent;  // whole windows go out at once; none is sent twice
};

TEST_F(OtaDispatchTest, EveryAcknowledgementFaultEndsTheTransfer) {
  // Chunks end at 384, 768, 1024, 1408, 1792, 2048, 2432, 2816 and 3072. For eight-digits@4 the
  // fifth chunk ends at 1792 and 1408 was confirmed before it; it lies in the second window, so
  // six chunks are out. FLASH is reported as UNKNOWN while WRITE keeps its name, and a log line
  // between acknowledgements does no harm, so all 15 chunks go out.
  const AckCase cases[] = {
      {"--ack-fault=repeat@1", "error OTA_ACK_offsetMismatch: expected=768; confirmed=384; received=384", 3},
      {"--ack-fault=leading-zero@0", "error OTA_ACK_malformed: expected=384; confirmed=0", 3},
      {"--ack-fault=eight-digits@4", "error OTA_ACK_malformed: expected=1792; confirmed=1408", 6},
      {"--ack-fault=garbage@2", "error OTA_ACK_malformed: expected=1024; confirmed=768", 3},
      {"--ack-fault=error:WRITE@3", "error OTA_ACK_deviceRejected: expected=1408; confirmed=1024; device=WRITE", 6},
      {"--ack-fault=error:FLASH@7", "error OTA_ACK_deviceRejected: expected=2816; confirmed=2432; device=UNKNOWN", 9},
      {"--ack-fault=log-line@5", "ok 5000", 15},
  };
  for (const auto& c : cases) {
    start({c.knob});
    // A case that cannot be prepared is skipped after its failure is recorded, so the remaining
    // faults are still tried.
    if (!prepared()) continue;
    EXPECT_EQ(program->call("serial_ota_transfer", transfer_args()), c.answer) << c.knob;
    // The emulator records a line a moment after it reads it: give the last chunk time to land.
    auto chunks = testing::chunk_lines(device->received());
    // The wait lasts two seconds at most and stops once the expected number has arrived. The exact
    // comparison below then catches a chunk too few, or one too many that is already recorded.
    for (int tries = 0; chunks.size() < c.chunks_sent && tries < 200; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      chunks = testing::chunk_lines(device->received());
    }
    EXPECT_EQ(chunks.size(), c.chunks_sent) << c.knob;
    EXPECT_TRUE(sent_once_in_order(chunks)) << c.knob;
    // An acknowledgement fault ends the transfer but not the connection, which the abort below
    // still needs to reach the device.
    EXPECT_TRUE(program->call("serial_status").find(R"("connected":true)") != std::string::npos) << c.knob;
    EXPECT_EQ(abort_and_end(), R"(ok "QORVEX:OTA_ABORTED")") << c.knob;
    program->take_events();
  }
}

TEST_F(OtaDispatchTest, MissingAcknowledgementTimesOutAfterEightSeconds) {
  start({"--ack-fault=silent@2"});
  ASSERT_TRUE(prepared());
  EXPECT_EQ(program->call("serial_ota_transfer", transfer_args()),
            "error OTA_ACK_timeout: expected=1024; confirmed=768");
  // The third chunk went unanswered, so the count of three shows that it was not sent again and
  // that the second window was not begun. No waiting loop is needed, since the timeout leaves the
  // emulator ample time to record its lines.
  EXPECT_EQ(testing::chunk_lines(device->received()).size(), 3u);
  EXPECT_EQ(abort_and_end(), R"(ok "QORVEX:OTA_ABORTED")");
}

TEST_F(OtaDispatchTest, DeviceLeavingMidTransferIsATransportFailure) {
  start({"--ack-fault=hangup@4"});
  ASSERT_TRUE(prepared());
  // Only the start of the error is compared; the offsets and the transport's own text after it are
  // left open.
  const std::string lost = program->call("serial_ota_transfer", transfer_args());
  EXPECT_TRUE(lost.starts_with("error OTA_ACK_transport: expected=")) << lost;
  // During the session the OTA commands decide: the port stays open until it ends.
  EXPECT_TRUE(program->call("serial_status").find(R"("connected":true)") != std::string::npos);
  EXPECT_EQ(program->call("serial_ota_end_session"), "ok null");
  // With the session over, an ordinary request meets the dead port. Whether the write or the read
  // fails first is left open, but the failure must turn the status to disconnected.
  Json ping = {{"args", {{"command", "QORVEX:PING"}, {"prefixes", {"QORVEX:PONG"}}, {"timeoutMs", 200}}}};
  const std::string after = program->call("serial_request", ping);
  EXPECT_TRUE(after.starts_with("error READ_FAILED: ") || after.starts_with("error WRITE_FAILED: ")) << after;
  EXPECT_TRUE(program->call("serial_status").find(R"("connected":false)") != std::string::npos);
}

TEST_F(OtaDispatchTest, DeviceChecksTheWholeImageAtTheEnd) {
  testing::TestSigningKey stranger;
  // The first case has the right digest with a signature by a key the device does not hold; the
  // second has a good signature with the digest of other bytes. Begin and transfer succeed in
  // both, so the refusal can come from the final check alone.
  const std::pair<Json, std::string> cases[] = {
      {begin_args(stranger.sign_base64(image), testing::sha256_bytes(image)), "error QORVEX:OTA_ERROR:SIGNATURE"},
      {begin_args(signer.sign_base64(image), testing::sha256_bytes("another image")), "error QORVEX:OTA_ERROR:SHA"},
  };
  for (const auto& [begin, answer] : cases) {
    start();
    EXPECT_EQ(program->call("serial_ota_begin_session"), "ok null");
    EXPECT_EQ(program->call("serial_ota_begin", begin), "ok null");
    EXPECT_EQ(program->call("serial_ota_transfer", transfer_args()), "ok 5000");
    EXPECT_EQ(program->call("serial_ota_end"), answer);
    EXPECT_EQ(abort_and_end(), R"(ok "QORVEX:OTA_ABORTED")");
    program->take_events();
  }
}

// The path comes from the front end: only images below the program's firmware folder go
// out over the line, however the path is spelled.
TEST_F(OtaDispatchTest, OnlyImagesInTheFirmwareFolderAreStreamed) {
  const fs::path root = firmware_images_root(program->local_data());
  // This file holds the very bytes of the good image, and a valid record is written beside it, so
  // its location is the one thing left to refuse it for.
  std::ofstream(scratch / "id_ed25519", std::ios::binary) << image;
  ASSERT_TRUE(write_image_record(system_file_system(), scratch / "id_ed25519",
                                 {sha256_hex(image), signer.sign_base64(image)}).ok());
  // The link's own path lies inside the firmware folder and its target outside, so a check of the
  // path's text alone would let it through.
  fs::create_symlink(scratch / "id_ed25519", image_path.parent_path() / "qorvex-1.4.0-58.bin");
  start();
  ASSERT_TRUE(prepared());

  // Paths that lead outside get the long answer. The bare PACKAGE_MISSING is for paths inside the
  // folder that name no image: a file that does not exist and the build's directory itself.
  const std::string outside = "error PACKAGE_MISSING: the image is not in the program's firmware folder";
  const std::pair<std::string, std::string> refused[] = {
      {(scratch / "id_ed25519").string(), outside},
      {"/etc/hostname", outside},
      {(root / "1.4.0" / "57" / ".." / ".." / ".." / ".." / ".." / ".." / ".." / "id_ed25519").string(), outside},
      {(image_path.parent_path() / "qorvex-1.4.0-58.bin").string(), outside},
      {(root.parent_path() / "qorvex-1.4.0-57.bin").string(), outside},
      {(image_path.parent_path() / "qorvex-1.4.0-59.bin").string(), "error PACKAGE_MISSING"},
      {image_path.parent_path().string(), "error PACKAGE_MISSING"},
  };
  for (const auto& [path, answer] : refused) {
    EXPECT_EQ(program->call("serial_ota_transfer", transfer_args(path, image.size())), answer) << path;
  }
  // The device was prepared and would have taken chunks, so an empty list shows that each refusal
  // came before the first byte was sent.
  EXPECT_TRUE(testing::chunk_lines(device->received()).empty());

  // The dots in this path lead back to the real image, so an unusual spelling is no reason for
  // refusal. It also shows that the refused transfers left the prepared session usable.
  const std::string detour = (root / "1.4.0" / "." / "57" / ".." / "57" / "qorvex-1.4.0-57.bin").string();
  EXPECT_EQ(program->call("serial_ota_transfer", transfer_args(detour, image.size())), "ok 5000");
  EXPECT_EQ(program->call("serial_ota_end"), R"(ok "QORVEX:OTA_REBOOTING:1.4.0")");
  EXPECT_EQ(program->call("serial_ota_end_session"), "ok null");
}

}  // namespace
}  // namespace qorvex
