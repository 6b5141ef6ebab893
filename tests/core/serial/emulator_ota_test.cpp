// Firmware transfers against the device emulator on a pseudo-terminal: the begin payload
// the front end builds, the chunk stream, the device's own size, digest and signature
// checks, and the restart that follows.
#include "core/crypto/digest.h"
#include "core/firmware/image_record.h"
#include "core/serial/line_exchange.h"
#include "core/serial/ota_session.h"
#include "core/serial/ota_transfer.h"
#include "core/serial/port_connection.h"
#include "base/base64.h"
#include "device_emulator.h"
#include "platform/linux/serial_tty.h"
#include "support/ota_lines.h"
#include "support/recording_events.h"
#include "support/scratch_dir.h"
#include "test_signing_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using emulator::AckFault;
using emulator::BeginReply;
using emulator::DeviceEmulator;
using emulator::EndReply;
using emulator::Knobs;
using emulator::RebootOutcome;
using testing::begin_line;
using testing::sha256_bytes;

// Gives a test its own emulator, signing key, scratch folder and port manager. A test calls
// start() first, since the device is created and connected there. The helpers then follow one
// order: begin the session, prepare, transfer, finish, end the session.
class EmulatorOtaTest : public ::testing::Test {
 protected:
  // The signing key and both times are set here, so a test's own values for these three knobs are
  // overwritten. The device gets the public half of the key that signs the image, which is why the
  // good signature verifies.
  void start(Knobs knobs = {}) {
    knobs.signing_key = signer.public_key_base64();
    knobs.prepare_time = 50ms;
    knobs.reboot_time = 100ms;
    std::string error;
    device = DeviceEmulator::start(scratch / "qorvex-device", std::move(knobs), std::nullopt, &error);
    ASSERT_TRUE(device) << error;
    auto connected = open_and_identify(manager, device->port_path().string());
    ASSERT_TRUE(connected.ok()) << connected.error();
    store_verified_image();
  }

  // As the download leaves it: the image, and beside it the record of what was verified.
  void store_verified_image() {
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its record is written. Truncation lets the same call restore an image that a
    // test has changed.
    std::ofstream(scratch / "image.bin", std::ios::binary | std::ios::trunc) << image;
    ASSERT_TRUE(write_image_record(system_file_system(), scratch / "image.bin",
                                   {sha256_hex(image), signer.sign_base64(image)}).ok());
  }

  ImageSource source() { return {system_file_system(), scratch.path(), signer.public_key_base64()}; }

  // Signature and digest are parameters so that a test can spoil one of them while size, slot,
  // release and version stay good. They reach the device in the begin line; the record on disk is
  // not touched.
  OtaBeginArgs begin_args(const std::string& signature, const std::string& digest) {
    return OtaBeginArgs{begin_line(image, "rel-57", "1.4.0", signature, digest), "ota_1", image.size(), "rel-57"};
  }
  OtaBeginArgs good_begin() { return begin_args(signer.sign_base64(image), sha256_bytes(image)); }
  // The last value is the window in bytes. With chunks of 384 bytes a full window is 384 + 384 +
  // 256 = 1024, hence the offsets 384, 768, 1024, 1408 in the tests below.
  OtaTransferArgs transfer_args() { return {(scratch / "image.bin").string(), image.size(), 1024}; }

  std::size_t chunks_received() {
    std::size_t n = 0;
    for (const auto& line : device->received()) n += line.starts_with("QORVEX:OTA_CHUNK:") ? 1 : 0;
    return n;
  }

  // A whole update with the good image; once the device is back, the port opened again.
  Result<ConnectResult> update_and_reopen() {
    if (auto session = begin_ota_session(manager); !session.ok()) return session.error_value();
    if (auto prepared = prepare_ota(manager, events, good_begin()); !prepared.ok()) return prepared.error_value();
    if (auto sent = transfer_ota_image(manager, events, transfer_args(), source()); !sent.ok()) return sent.error_value();
    if (auto end = finish_ota(manager); !end.ok()) return end.error_value();
    manager.end_ota_session();
    // Both conditions are needed: right after the finish the device may still be online with the
    // old firmware, so online() alone could be true before the restart has begun. The wait is
    // bounded at 100 polls of 20 ms, against a reboot time of 100 ms.
    for (int i = 0; i < 100 && (device->restarts() == 0 || !device->online()); ++i) std::this_thread::sleep_for(20ms);
    return open_and_identify(manager, device->port_path().string());
  }

  // Brings device and manager back to rest so that the next case can begin a session; the abort
  // goes out while the session is still on. Reply, error text and "(nothing)" for a silent device
  // all come back as one string to compare.
  std::string ota_abort_and_end() {
    auto aborted = abort_ota(manager);
    manager.end_ota_session();
    if (!aborted.ok()) return aborted.error();
    return aborted->value_or("(nothing)");
  }

  // Declaration order matters, because members are destroyed in reverse: the manager goes before
  // the opener it was built on, then the device, and the scratch folder that holds the device's
  // path last.
  testing::ScratchDir scratch;
  testing::TestSigningKey signer;
  // 5000 is a multiple of neither the 384-byte chunk nor the 1024-byte window, so the last window
  // and the last chunk are both short.
  const std::string image = [] {
    std::string bytes(5000, '\0');
    // The cast keeps the low eight bits: for i = 1, 7919 >> 3 is 989, which leaves 221. The bytes
    // vary with the position instead of repeating one value.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
  }();
  std::unique_ptr<DeviceEmulator> device;
  TtySerialPortOpener opener;
  SerialManager manager{opener};
  testing::RecordingEvents events;
};

TEST_F(EmulatorOtaTest, WholeUpdateThenTheDeviceComesBackWithTheNewFirmware) {
  start();
  ASSERT_TRUE(begin_ota_session(manager).ok());
  // Ordinary lines are held back for the whole session and never reach the device.
  EXPECT_EQ(send_command(manager, LineRequest{"QORVEX:PING", {"QORVEX:PONG"}, 200ms, false, {}}).error(),
            "OTA_SESSION_BUSY");

  auto prepared = prepare_ota(manager, events, good_begin());
  ASSERT_TRUE(prepared.ok()) << prepared.error();
  EXPECT_EQ(events.take(), std::vector<std::string>{R"(serial://ota-phase "preparing")"});

  auto sent = transfer_ota_image(manager, events, transfer_args(), source());
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(*sent, 5000u);
  auto progress = events.take();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), R"(serial://ota-progress {"sent":5000,"total":5000})");
  EXPECT_EQ(chunks_received(), 15u);  // four 1024-byte windows of three chunks, then 384, 384 and 136

  auto rebooting = finish_ota(manager);
  ASSERT_TRUE(rebooting.ok()) << rebooting.error();
  EXPECT_EQ(*rebooting, "QORVEX:OTA_REBOOTING:1.4.0");
  manager.end_ota_session();
  // The record is copied before the port is opened again, since the second handshake sends a ping
  // too. The count would be 2 if the held-back ping from above had leaked through.
  auto received = device->received();
  EXPECT_EQ(std::count(received.begin(), received.end(), "QORVEX:PING"), 1) << "only the handshake's";

  // The restart drops the link; the device is back under the same path with 1.4.0.
  for (int i = 0; i < 100 && device->restarts() == 0; ++i) std::this_thread::sleep_for(20ms);
  // The restart is awaited before the return; in the other order online() could still describe the
  // device as it was before the restart.
  for (int i = 0; i < 100 && !device->online(); ++i) std::this_thread::sleep_for(20ms);
  auto again = open_and_identify(manager, device->port_path().string());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->response, "QORVEX:PONG:1.4.0");
  auto info = send_command(manager, LineRequest{"QORVEX:INFO?", {"QORVEX:INFO:"}, 1500ms, false, again->connection_id});
  ASSERT_TRUE(info.ok() && info->has_value());
  EXPECT_NE((*info)->find(";slot=ota_1;"), std::string::npos) << **info;
}

TEST_F(EmulatorOtaTest, RolledBackDeviceKeepsItsFirmwareAndALostOneIsNotFound) {
  Knobs knobs;
  knobs.reboot = RebootOutcome::kRollsBack;
  start(knobs);
  auto again = update_and_reopen();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->response, "QORVEX:PONG:1.3.0");

  device->update([](Knobs& k) { k.reboot = RebootOutcome::kNeverReturns; });
  auto reboot = send_command(manager, LineRequest{"QORVEX:REBOOT", {"QORVEX:REBOOT_OK"}, 1500ms, false, {}});
  ASSERT_TRUE(reboot.ok()) << reboot.error();
  // The update above accounts for the first restart, so the second is the one to wait for.
  for (int i = 0; i < 100 && device->restarts() < 2; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(open_and_identify(manager, device->port_path().string()).error(), "OPEN_FAILED: device not found");
}

// The device's word on itself after a restart, as the updater reads it: a void answer or
// two while it wakes, "pending" while the new image checks itself, then the new image at rest.
TEST_F(EmulatorOtaTest, RestartedDeviceReportsTheNewImageAsItSettles) {
  Knobs knobs;
  knobs.protocol_version = 11;
  knobs.ota_state_upper = true;
  knobs.update_build_number = 57;
  // One void answer, two pending ones and the settled one make the four reads of the loop below.
  // The device counts requests, so another INFO? sent before the loop would shift the expected
  // answers.
  knobs.pending_boot_reads = 2;
  knobs.info_failures_after_restart = 1;
  start(knobs);
  auto again = update_and_reopen();
  ASSERT_TRUE(again.ok()) << again.error();

  std::vector<std::string> answers;
  for (int i = 0; i < 4; ++i) {
    auto info = send_command(manager, LineRequest{"QORVEX:INFO?", {"QORVEX:INFO:"}, 1500ms, false, again->connection_id});
    ASSERT_TRUE(info.ok() && info->has_value());
    answers.push_back(**info);
  }
  EXPECT_EQ(answers[0], "QORVEX:INFO:fw=;hw=");
  EXPECT_THAT(answers[1], ::testing::HasSubstr(";bootState=pending;"));
  EXPECT_THAT(answers[2], ::testing::HasSubstr(";bootState=pending;"));
  EXPECT_THAT(answers[3], ::testing::StartsWith("QORVEX:INFO:fw=1.4.0;hw=esp32s3-amoled-1.64;proto=11;build=b57;buildNumber=57;"));
  EXPECT_THAT(answers[3], ::testing::HasSubstr(";slot=ota_1;nextSlot=ota_0;"));
  EXPECT_THAT(answers[3], ::testing::HasSubstr(";bootState=valid;otaState=IDLE;"));
}

TEST_F(EmulatorOtaTest, ImageBelowTheDevicesSecurityVersionIsRefused) {
  Knobs knobs;
  knobs.security_version = 2;  // the begin line carries 1
  start(knobs);
  ASSERT_TRUE(begin_ota_session(manager).ok());
  auto prepared = prepare_ota(manager, events, good_begin());
  // An unexpected success yields "", which differs from the expected error, so the comparison
  // fails with a readable text and error() is not called on a success.
  EXPECT_EQ(prepared.ok() ? "" : prepared.error(), "QORVEX:OTA_ERROR:ROLLBACK");
  ota_abort_and_end();
}

struct BeginFaultCase {
  const char* name;
  BeginReply reply;
  std::string error;
};

TEST_F(EmulatorOtaTest, BeginRefusals) {
  // Slot, image size and release must equal what was asked for, while the partition only has to be
  // large enough. In the malformed line the slot between the two colons is empty, and the error
  // quotes the whole line.
  const BeginFaultCase cases[] = {
      {"device error", BeginReply::kError, "QORVEX:OTA_ERROR:STATE"},
      {"wrong slot", BeginReply::kWrongSlot, "OTA preparation response mismatch: target slot"},
      {"wrong size", BeginReply::kWrongSize, "OTA preparation response mismatch: image size"},
      {"wrong release", BeginReply::kWrongRelease, "OTA preparation response mismatch: release"},
      {"small partition", BeginReply::kSmallPartition, "OTA preparation response mismatch: partition size"},
      {"malformed ready", BeginReply::kMalformed, "Unexpected OTA response: QORVEX:OTA_READY::3145728:rel-57"},
  };
  start();
  for (const auto& c : cases) {
    // One device serves all the cases and only its knob changes, so each round must leave it idle:
    // the abort below has to be confirmed before the next begin line is sent.
    device->update([&](Knobs& k) { k.begin_reply = c.reply; });
    ASSERT_TRUE(begin_ota_session(manager).ok()) << c.name;
    auto prepared = prepare_ota(manager, events, good_begin());
    EXPECT_EQ(prepared.ok() ? "" : prepared.error(), c.error) << c.name;
    EXPECT_EQ(ota_abort_and_end(), "QORVEX:OTA_ABORTED") << c.name;
    events.take();
  }
  EXPECT_TRUE(manager.status_snapshot().connected);
}

// `chunk` counts from 0. In the errors, `expected` is the offset after that chunk and `confirmed`
// the last one accepted: for chunk 4, 1024 + 384 + 384 = 1792 and 1408. An empty error means the
// transfer must succeed.
struct AckFaultCase {
  const char* name;
  AckFault fault;
  std::size_t chunk;
  std::string error;
};

TEST_F(EmulatorOtaTest, TransferFailuresReportTheirKind) {
  // A repeated acknowledgement is a well-formed number at the wrong offset, so the received value
  // is reported as well; the malformed ones are not quoted. The log line is skipped and the whole
  // image still goes through.
  const AckFaultCase cases[] = {
      {"repeated acknowledgement", AckFault::kRepeat, 1,
       "OTA_ACK_offsetMismatch: expected=768; confirmed=384; received=384"},
      {"leading zero", AckFault::kLeadingZero, 0, "OTA_ACK_malformed: expected=384; confirmed=0"},
      {"eight digits", AckFault::kEightDigits, 4, "OTA_ACK_malformed: expected=1792; confirmed=1408"},
      {"letters", AckFault::kGarbage, 2, "OTA_ACK_malformed: expected=1024; confirmed=768"},
      {"device refuses a chunk", AckFault::kError, 3, "OTA_ACK_deviceRejected: expected=1408; confirmed=1024; device=WRITE"},
      {"log line before an acknowledgement", AckFault::kLogLine, 5, ""},
  };
  start();
  for (const auto& c : cases) {
    device->update([&](Knobs& k) {
      k.ack_fault = c.fault;
      k.ack_fault_chunk = c.chunk;
    });
    ASSERT_TRUE(begin_ota_session(manager).ok()) << c.name;
    ASSERT_TRUE(prepare_ota(manager, events, good_begin()).ok()) << c.name;
    auto sent = transfer_ota_image(manager, events, transfer_args(), source());
    EXPECT_EQ(sent.ok() ? "" : sent.error(), c.error) << c.name;
    EXPECT_EQ(ota_abort_and_end(), "QORVEX:OTA_ABORTED") << c.name;
    events.take();
  }
}

TEST_F(EmulatorOtaTest, DeviceLeavingMidTransferIsATransportFailure) {
  Knobs knobs;
  knobs.ack_fault = AckFault::kHangUp;
  knobs.ack_fault_chunk = 4;
  start(knobs);
  ASSERT_TRUE(begin_ota_session(manager).ok());
  ASSERT_TRUE(prepare_ota(manager, events, good_begin()).ok());
  // Which chunk's acknowledgement meets the hang-up depends on how far the window ran ahead.
  const std::string error = transfer_ota_image(manager, events, transfer_args(), source()).error();
  EXPECT_THAT(error, ::testing::MatchesRegex("OTA_ACK_transport: expected=[0-9]+; confirmed=[0-9]+")) << error;
  EXPECT_TRUE(manager.status_snapshot().connected) << "during a session the OTA commands decide";
  // With the session still on, the ping below would be refused at the gate as OTA_SESSION_BUSY and
  // would not meet the dead link.
  manager.end_ota_session();
  // Outside the session the next exchange finds the link gone and closes the port.
  auto lost = send_command(manager, LineRequest{"QORVEX:PING", {"QORVEX:PONG"}, 200ms, false, {}});
  EXPECT_FALSE(lost.ok());
  EXPECT_FALSE(manager.status_snapshot().connected);
}

struct EndCase {
  const char* name;
  OtaBeginArgs begin;
  EndReply reply;
  std::string error;
};

TEST_F(EmulatorOtaTest, DeviceChecksTheWholeImageAtTheEnd) {
  testing::TestSigningKey stranger;
  // The first two cases spoil one value each and keep the other good, so the error names the check
  // that failed. The front end's own check still passes, because it goes by the record on disk,
  // which holds the good digest and signature.
  const EndCase cases[] = {
      {"signed by another key", begin_args(stranger.sign_base64(image), sha256_bytes(image)), EndReply::kVerify,
       "QORVEX:OTA_ERROR:SIGNATURE"},
      {"digest of another image", begin_args(signer.sign_base64(image), sha256_bytes("other")), EndReply::kVerify,
       "QORVEX:OTA_ERROR:SHA"},
      {"image refused", good_begin(), EndReply::kError, "QORVEX:OTA_ERROR:IMAGE"},
  };
  start();
  for (const auto& c : cases) {
    device->update([&](Knobs& k) { k.end_reply = c.reply; });
    ASSERT_TRUE(begin_ota_session(manager).ok()) << c.name;
    ASSERT_TRUE(prepare_ota(manager, events, c.begin).ok()) << c.name;
    ASSERT_TRUE(transfer_ota_image(manager, events, transfer_args(), source()).ok()) << c.name;
    auto end = finish_ota(manager);
    EXPECT_EQ(end.ok() ? "" : end.error(), c.error) << c.name;
    EXPECT_EQ(ota_abort_and_end(), "QORVEX:OTA_ABORTED") << c.name;
    events.take();
  }
  // A refused image must not be booted, even after all its bytes have arrived.
  EXPECT_EQ(device->restarts(), 0);
}

TEST_F(EmulatorOtaTest, LongerFileNeverReachesTheDevice) {
  start();
  ASSERT_TRUE(begin_ota_session(manager).ok());
  ASSERT_TRUE(prepare_ota(manager, events, good_begin()).ok());
  // Five more bytes after the verified 5000. The record still describes the first 5000, and the
  // refusal names the length, not the digest.
  std::ofstream(scratch / "image.bin", std::ios::binary | std::ios::app) << "EXTRA";
  EXPECT_EQ(transfer_ota_image(manager, events, transfer_args(), source()).error(),
            "CHECKSUM_FAILED: Expected 5000 bytes, the file holds more.");
  EXPECT_EQ(chunks_received(), 0u);
  ota_abort_and_end();
}

// Only what the download verified goes to the device: a file put in the firmware folder
// by anything else, or the verified image changed since, is refused before any chunk.
TEST_F(EmulatorOtaTest, UnverifiedImageNeverReachesTheDevice) {
  std::string swapped = image;
  // Flipping the lowest bit of one byte keeps the size at 5000, so the length cannot give the
  // change away and the digest has to.
  swapped[4000] = static_cast<char>(swapped[4000] ^ 1);
  // The cases go one check deeper each time: no record, a digest that does not match, and a
  // matching digest beside a signature made for the original image.
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& image_file)> change;
    std::string error;
  } cases[] = {
      {"an image without a record",
       [](const std::filesystem::path& f) { std::filesystem::remove(image_record_path(f)); },
       "CHECKSUM_FAILED: The image has no verification record."},
      {"other bytes of the same size",
       [&](const std::filesystem::path& f) { std::ofstream(f, std::ios::binary | std::ios::trunc) << swapped; },
       "CHECKSUM_FAILED: Expected " + sha256_hex(image) + ", received " + sha256_hex(swapped) + "."},
      {"other bytes with a digest to match",
       [&](const std::filesystem::path& f) {
         std::ofstream(f, std::ios::binary | std::ios::trunc) << swapped;
         ASSERT_TRUE(write_image_record(system_file_system(), f,
                                        {sha256_hex(swapped), signer.sign_base64(image)}).ok());
       },
       "MANIFEST_INVALID: Cloud firmware signature is invalid."},
  };
  start();
  for (const auto& c : cases) {
    // Undoes the change of the case before, so that each one starts from a good image and record.
    store_verified_image();
    c.change(scratch / "image.bin");
    ASSERT_TRUE(begin_ota_session(manager).ok()) << c.name;
    // The begin line describes the good image in all the cases, so the device agrees to prepare
    // and the refusal has to come from the front end.
    ASSERT_TRUE(prepare_ota(manager, events, good_begin()).ok()) << c.name;
    auto sent = transfer_ota_image(manager, events, transfer_args(), source());
    EXPECT_EQ(sent.ok() ? "streamed" : sent.error(), c.error) << c.name;
    EXPECT_EQ(chunks_received(), 0u) << c.name;
    ota_abort_and_end();
    events.take();
  }
}

TEST_F(EmulatorOtaTest, TransferAtTheLinesRealSpeed) {
  Knobs knobs;
  // Paces the link, so the time limits of transfer and finish are tried against a slow line. No
  // duration is checked; a time-out would show as an error.
  knobs.throttle = true;
  start(knobs);
  ASSERT_TRUE(begin_ota_session(manager).ok());
  ASSERT_TRUE(prepare_ota(manager, events, good_begin()).ok());
  auto sent = transfer_ota_image(manager, events, transfer_args(), source());
  ASSERT_TRUE(sent.ok()) << sent.error();
  auto end = finish_ota(manager);
  ASSERT_TRUE(end.ok()) << end.error();
  manager.end_ota_session();
}

}  // namespace
}  // namespace qorvex
