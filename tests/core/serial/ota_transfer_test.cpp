/*
 * Drives transfer_ota_image against a scripted serial port and a simulated clock, checking what
 * goes over the wire, which error comes back and how much simulated time passes. A test stores an
 * image with its signed record in a scratch folder, opens a port with the OTA session flag set,
 * and runs the transfer; AckingDevice plays the other end and keeps the bytes it accepted.
 * Manager, events and device state belong to the fixture, so a loop that runs several transfers
 * has to reset them between cases. Refusals are checked together with the written text, because a
 * late refusal would already have sent bytes.
 */
#include "core/serial/ota_transfer.h"

#include "core/crypto/digest.h"
#include "core/firmware/firmware_folders.h"
#include "core/firmware/image_record.h"
#include "core/firmware/signing_key.h"
#include "core/serial/ota_session.h"
#include "base/base64.h"
#include "support/recording_events.h"
#include "scripted_port.h"
#include "support/scratch_dir.h"
#include "test_signing_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace qorvex {
namespace {

using namespace std::chrono_literals;

// The pattern repeats after 251 bytes, which is no divisor of the 384-byte chunk, so neighbouring
// chunks differ and a chunk sent from the wrong offset shows up. It starts 7, 138, 18; offset 384
// falls on position 133 of the pattern, not on its start.
std::string image_bytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
  return bytes;
}

// A device that checks each chunk and acknowledges it, unless `fault` says otherwise for
// the chunk it is given (counted from 0).
struct AckingDevice {
  // Three outcomes: nullopt gives the normal acknowledgement, an empty string gives silence, and
  // other text is sent as it stands. `end` is the total received including this chunk.
  std::function<std::optional<std::string>(std::size_t chunk, uint64_t end)> fault;
  std::string received;
  // Advances only while `fault` is set, since the increment sits in the call to it.
  std::size_t chunks = 0;

  // Plays one line from the host and returns the device's answers. Lines other than chunks get no
  // answer.
  std::vector<std::string> operator()(const std::string& line) {
    const std::string prefix = "QORVEX:OTA_CHUNK:";
    if (!line.starts_with(prefix)) return {};
    auto colon = line.find(':', prefix.size());
    uint64_t offset = std::stoull(line.substr(prefix.size(), colon - prefix.size()));
    auto data = base64_decode_strict(line.substr(colon + 1));
    // Chunks have to arrive in order without gaps: after 384 bytes only offset 384 is accepted. A
    // second transfer to the same AckingDevice would fail here at offset 0, which is why tests
    // assign a new one before they send again.
    if (!data || offset != received.size()) return {"QORVEX:OTA_ERROR:OFFSET"};
    // The bytes are kept before `fault` is asked, so a chunk that is answered wrongly or not at
    // all still counts as received and the next chunk of the window is accepted.
    received += *data;
    const uint64_t end = received.size();
    if (fault) {
      if (auto reply = fault(chunks++, end)) {
        if (reply->empty()) return {};
        return {*reply};
      }
    }
    // The acknowledgement carries the running total, not the chunk's own size: for 1000 bytes the
    // answers are 384, 768 and 1000.
    return {"QORVEX:OTA_ACK:" + std::to_string(end)};
  }
};

// Holds one simulated link and its surroundings. The opener and manager keep using the clock, so
// it is declared before them; a test that needs another clock builds its own manager and passes it
// to connect_in_session.
class OtaTransferTest : public ::testing::Test {
 protected:
  std::shared_ptr<testing::DeviceScript> connect_in_session() { return connect_in_session(manager); }
  // Puts the manager into the state a transfer needs, an open port plus an active session, without
  // running the identity handshake. The port guard lives until the return, so the port, its name
  // and the session flag change under one lock, and the transfer can take the port afterwards.
  std::shared_ptr<testing::DeviceScript> connect_in_session(SerialManager& link) {
    auto held = link.lock_port();
    auto opened = opener.open("/dev/ttyACM0");
    link.note_opened(*held);
    held->open_port = std::move(opened.port);
    held->port_name = "/dev/ttyACM0";
    link.swap_ota_active();
    auto device = opener.script;
    // Passed by reference so that the script works on the fixture's own object: tests read
    // `acking.received` from it, and a `fault` set after connecting still takes effect.
    device->answer = std::ref(acking);
    return device;
  }

  // The image and beside it the record the download leaves of what it verified.
  std::string write_image(std::size_t n) { return store_verified(scratch / "image.bin", image_bytes(n)); }
  // The digest and signature are made from the same bytes that are written, so the record is good
  // whatever size the caller later claims for the image.
  std::string store_verified(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_TRUE(write_image_record(system_file_system(), path, {sha256_hex(bytes), signer.sign_base64(bytes)}).ok());
    return path.string();
  }
  // The scratch folder itself stands as the firmware folder, which lets image.bin directly inside
  // it pass the location check.
  ImageSource source() { return {system_file_system(), scratch.path(), signer.public_key_base64()}; }

  testing::ScratchDir scratch;
  testing::FakeClock clock;
  testing::ScriptedOpener opener{clock};
  SerialManager manager{opener, clock};
  testing::RecordingEvents events;
  testing::TestSigningKey signer;
  AckingDevice acking;
};

TEST_F(OtaTransferTest, AStopEndsTheWaitForAnAcknowledgementAtOnce) {
  // Stands in as the clock of a separate manager, because the stop has to come while the transfer
  // is waiting. Each of the two needs the other, so the manager pointer is filled in after
  // construction.
  testing::StopAfter stopping(clock, 1000ms);
  SerialManager quitting(opener, stopping);
  stopping.manager = &quitting;
  auto device = connect_in_session(quitting);
  // The device takes the second chunk and never answers it.
  acking.fault = [](std::size_t chunk, uint64_t) -> std::optional<std::string> {
    return chunk == 1 ? std::optional<std::string>("") : std::nullopt;
  };
  const auto started = clock.elapsed();
  // A window of 384 sends one chunk at a time: the first is acknowledged at 384, the second gets
  // silence. The stop therefore reports 384, and exactly two lines have gone out.
  auto sent = transfer_ota_image(quitting, events, {write_image(1000), 1000, 384}, source());
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "SERIAL_TASK_FAILED: the program is ending: the transfer stopped at 384");
  EXPECT_LE(clock.elapsed() - started, 1100ms) << "not the 8 s of an acknowledgement time-out";
  EXPECT_EQ(device->lines().size(), 2u) << "nothing goes out after the stop";
  // A stopped transfer does not close the port itself.
  EXPECT_FALSE(quitting.lock_port()->open_port == nullptr) << "the port is left to the quit's release";
}

TEST_F(OtaTransferTest, ThousandBytesInOne1024WindowGoOutInOneWrite) {
  auto device = connect_in_session();
  auto sent = transfer_ota_image(manager, events, {write_image(1000), 1000, 1024}, source());
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ(*sent, 1000u);
  // The window of 1024 holds chunks of 384, 384 and 232 bytes. They go out joined in a single
  // write, each on its own line with its own offset, and the window yields one progress event.
  ASSERT_EQ(device->writes.size(), 1u);
  const std::string image = image_bytes(1000);
  EXPECT_EQ(device->writes[0], "QORVEX:OTA_CHUNK:0:" + base64_encode(image.substr(0, 384)) + "\n" +
                                   "QORVEX:OTA_CHUNK:384:" + base64_encode(image.substr(384, 384)) + "\n" +
                                   "QORVEX:OTA_CHUNK:768:" + base64_encode(image.substr(768, 232)) + "\n");
  EXPECT_EQ(acking.received, image);
  EXPECT_EQ(events.take(), std::vector<std::string>{R"(serial://ota-progress {"sent":1000,"total":1000})"});
}

TEST_F(OtaTransferTest, OtherWindowSizesAreStopAndWait) {
  // Only a window of exactly 1024 joins chunks. The neighbours 1023 and 2048 and even 0 are
  // accepted but send one chunk per write, so 1000 bytes take three writes.
  for (uint64_t window : {0u, 384u, 512u, 1023u, 2048u}) {
    // Clears the session flag left by the previous round; in the first round there is none and the
    // call changes nothing.
    manager.end_ota_session();
    acking = AckingDevice{};
    auto device = connect_in_session();
    auto sent = transfer_ota_image(manager, events, {write_image(1000), 1000, window}, source());
    ASSERT_TRUE(sent.ok()) << window << ": " << sent.error();
    EXPECT_EQ(device->writes.size(), 3u) << window;
    events.take();
  }
}

TEST_F(OtaTransferTest, ImageSizeLimits) {
  connect_in_session();
  // Both edges of the accepted range, 1 to 3145728 bytes (3 * 1024 * 1024), each with its refused
  // neighbour. File and declared size agree in each case, so only the size decides.
  const std::pair<uint64_t, bool> cases[] = {{0, false}, {1, true}, {3145728, true}, {3145729, false}};
  for (const auto& [size, accepted] : cases) {
    // The link stays open across the cases, but the device must start from nothing: after the
    // 1-byte image it would expect offset 1 and reject the next image's offset 0.
    acking = AckingDevice{};
    auto sent = transfer_ota_image(manager, events, {write_image(size), size, 1024}, source());
    if (accepted) EXPECT_EQ(*sent, size);
    else EXPECT_EQ(sent.error(), "Invalid bounded OTA window.") << size;
  }
}

TEST_F(OtaTransferTest, FileAndLinkProblems) {
  // The steps remove one obstacle at a time and so fix the order of the checks: session first,
  // then the file, then the port. Here the image is good, yet the missing session is what gets
  // reported.
  EXPECT_EQ(transfer_ota_image(manager, events, {write_image(10), 10, 1024}, source()).error(),
            "OTA_SESSION_INACTIVE");
  // Sets the session flag alone, with no port open, so the file errors below show that the file is
  // examined before the link.
  manager.swap_ota_active();
  EXPECT_EQ(
      transfer_ota_image(manager, events, {(scratch / "missing.bin").string(), 10, 1024}, source()).error(),
      "PACKAGE_MISSING");
  std::filesystem::create_directory(scratch / "folder.bin");
  EXPECT_EQ(
      transfer_ota_image(manager, events, {(scratch / "folder.bin").string(), 10, 1024}, source()).error(),
      "PACKAGE_MISSING");
  // With the session active and the file good, the absent port is the only obstacle left.
  EXPECT_EQ(transfer_ota_image(manager, events, {write_image(10), 10, 1024}, source()).error(),
            "NOT_CONNECTED");
}

TEST_F(OtaTransferTest, ShorterFileFailsOnceItsBytesAreAcknowledged) {
  auto device = connect_in_session();
  // The file holds two whole chunks while 1000 bytes are declared. Both chunks are sent and
  // acknowledged, and only then does the end of the file reveal the shortfall of 232 bytes.
  auto sent = transfer_ota_image(manager, events, {write_image(768), 1000, 384}, source());
  EXPECT_EQ(sent.error(), "CHECKSUM_FAILED: Expected 1000 bytes, streamed 768.");
  EXPECT_EQ(acking.received.size(), 768u);
  // The device still stands at 768 from the first transfer, which does not matter because an empty
  // file yields no chunk to send.
  EXPECT_EQ(transfer_ota_image(manager, events, {write_image(0), 1000, 384}, source()).error(),
            "CHECKSUM_FAILED: Expected 1000 bytes, streamed 0.");
}

TEST_F(OtaTransferTest, LongerFileSendsNoByteAtAll) {
  auto device = connect_in_session();
  // A single byte too many is noticed before the first write, unlike a short file, whose bytes do
  // go out.
  auto sent = transfer_ota_image(manager, events, {write_image(1001), 1000, 1024}, source());
  EXPECT_EQ(sent.error(), "CHECKSUM_FAILED: Expected 1000 bytes, the file holds more.");
  EXPECT_EQ(device->written_text(), "");
  EXPECT_TRUE(events.take().empty());
}

// One wrong answer and the error it must cause. In the errors, `expected` is the running total
// awaited and `confirmed` the last total properly acknowledged.
struct AckCase {
  const char* name;
  std::size_t chunk;   // the chunk whose acknowledgement goes wrong
  std::string reply;   // what the device says instead ("" for nothing)
  std::string error;
};

TEST_F(OtaTransferTest, AcknowledgementFailures) {
  // All three chunks leave in one write and their acknowledgements, 384, 768 and 1000, are then
  // checked in order. A number that parses but differs is an offset mismatch; a leading zero, a
  // sign, eight digits or trailing text makes it malformed. From a device error only the code
  // before the next colon is kept, and a code that is not recognised becomes UNKNOWN, so raw
  // device text does not reach the message.
  const AckCase cases[] = {
      {"repeated acknowledgement", 1, "QORVEX:OTA_ACK:384", "OTA_ACK_offsetMismatch: expected=768; confirmed=384; received=384"},
      {"acknowledgement of zero", 0, "QORVEX:OTA_ACK:0", "OTA_ACK_offsetMismatch: expected=384; confirmed=0; received=0"},
      {"leading zero", 0, "QORVEX:OTA_ACK:0384", "OTA_ACK_malformed: expected=384; confirmed=0"},
      {"eight digits", 2, "QORVEX:OTA_ACK:12345678", "OTA_ACK_malformed: expected=1000; confirmed=768"},
      {"sign", 0, "QORVEX:OTA_ACK:+384", "OTA_ACK_malformed: expected=384; confirmed=0"},
      {"trailing text", 0, "QORVEX:OTA_ACK:384 ok", "OTA_ACK_malformed: expected=384; confirmed=0"},
      {"no digits", 0, "QORVEX:OTA_ACK:", "OTA_ACK_malformed: expected=384; confirmed=0"},
      {"device code with detail", 1, "QORVEX:OTA_ERROR:SHA:mismatch",
       "OTA_ACK_deviceRejected: expected=768; confirmed=384; device=SHA"},
      {"unknown device code", 0, "QORVEX:OTA_ERROR:FLASH", "OTA_ACK_deviceRejected: expected=384; confirmed=0; device=UNKNOWN"},
      {"empty device code", 0, "QORVEX:OTA_ERROR:", "OTA_ACK_deviceRejected: expected=384; confirmed=0; device=UNKNOWN"},
      {"every listed code", 0, "QORVEX:OTA_ERROR:BOOT", "OTA_ACK_deviceRejected: expected=384; confirmed=0; device=BOOT"},
      {"silence", 2, "", "OTA_ACK_timeout: expected=1000; confirmed=768"},
      {"silence, then the next chunk's acknowledgement", 1, "",
       "OTA_ACK_offsetMismatch: expected=768; confirmed=384; received=1000"},
  };
  for (const auto& c : cases) {
    manager.end_ota_session();
    acking = AckingDevice{};
    // Capturing the case by reference is enough, since this function is called only during the
    // transfer of the same round.
    acking.fault = [&c](std::size_t chunk, uint64_t) -> std::optional<std::string> {
      if (chunk == c.chunk) return c.reply;
      return std::nullopt;
    };
    auto device = connect_in_session();
    auto before = clock.elapsed();
    auto sent = transfer_ota_image(manager, events, {write_image(1000), 1000, 1024}, source());
    EXPECT_EQ(sent.error(), c.error) << c.name;
    EXPECT_EQ(device->writes.size(), 1u) << c.name << ": nothing is sent twice";
    // Only silence on the last chunk runs the full 8 s. When chunk 1 is silent, the answer to
    // chunk 2 is already there and fails at once as a mismatch, 1000 instead of 768.
    if (c.reply.empty() && c.chunk == 2) {
      EXPECT_GE(clock.elapsed() - before, 8000ms) << c.name;
      EXPECT_LE(clock.elapsed() - before, 8001ms) << c.name;
    }
    // A failed acknowledgement ends the transfer but leaves the port open.
    EXPECT_TRUE(manager.status_snapshot().connected) << c.name;
    events.take();
  }
}

TEST_F(OtaTransferTest, DeviceLogLinesBetweenAcknowledgementsAreIgnored) {
  auto device = connect_in_session();
  acking.fault = [](std::size_t, uint64_t end) -> std::optional<std::string> {
    // One answer holds two lines. The log line even contains the right number, so the transfer has
    // to go by the acknowledgement prefix and not by a matching figure.
    return "I (99) ota: wrote " + std::to_string(end) + "\r\nQORVEX:OTA_ACK:" + std::to_string(end);
  };
  EXPECT_EQ(*transfer_ota_image(manager, events, {write_image(2000), 2000, 1024}, source()), 2000u);
}

TEST_F(OtaTransferTest, ReadFailureIsATransportErrorAndTheSessionKeepsThePort) {
  auto device = connect_in_session();
  auto* d = device.get();
  acking.fault = [d](std::size_t chunk, uint64_t) -> std::optional<std::string> {
    // Chunks 0 to 2 fill the first window up to 1024. The second window is written whole, so the
    // device has handled chunk 4 and broken the reading side before the host reads the answer to
    // chunk 3; the error therefore expects 1408, the end of chunk 3.
    if (chunk == 4) d->read_error = "Input/output error (os error 5)";
    return std::nullopt;
  };
  auto sent = transfer_ota_image(manager, events, {write_image(3000), 3000, 1024}, source());
  EXPECT_EQ(sent.error(), "OTA_ACK_transport: expected=1408; confirmed=1024");
  EXPECT_TRUE(manager.status_snapshot().connected);
}

TEST_F(OtaTransferTest, WriteFailureOfAWindowIsReturnedAsItIs) {
  auto device = connect_in_session();
  // The port takes 100 bytes and then no more, which is less than one encoded chunk. The write
  // error comes back without an OTA_ACK prefix; the total after the slash is left open here.
  device->stall_after = 100;
  auto sent = transfer_ota_image(manager, events, {write_image(1000), 1000, 1024}, source());
  EXPECT_TRUE(sent.error().starts_with("WRITE_FAILED: Timed out while writing 100/")) << sent.error();
}

TEST_F(OtaTransferTest, ProgressIsThrottledButTheLastWindowAlwaysReports) {
  auto device = connect_in_session();
  // Ten windows are acknowledged at 40, 80 and so on up to 400 ms. Events appear at 40, 160, 280
  // and 400 ms: a gap of 80 ms is still held back, while 120 ms is enough for the next one.
  device->answer_delay = 40ms;  // each 384-byte window takes 40 ms to be acknowledged
  ASSERT_TRUE(transfer_ota_image(manager, events, {write_image(3840), 3840, 384}, source()).ok());
  EXPECT_EQ(events.take(), (std::vector<std::string>{
                               R"(serial://ota-progress {"sent":384,"total":3840})",
                               R"(serial://ota-progress {"sent":1536,"total":3840})",
                               R"(serial://ota-progress {"sent":2688,"total":3840})",
                               R"(serial://ota-progress {"sent":3840,"total":3840})",
                           }));
}

// A spelling of an image path and the result it must give.
struct StoredPathCase {
  const char* name;
  std::string path;
  std::string error;  // "" when the image is streamed
};

// The transfer's path comes from the front end: nothing but a verified image may leave the
// machine over the serial line, however the path is spelled.
TEST_F(OtaTransferTest, OnlyFilesBelowTheFirmwareFolderAreStreamed) {
  namespace fs = std::filesystem;
  const fs::path root = firmware_images_root(scratch / "local");
  const fs::path build = root / "1.4.0" / "57";
  fs::create_directories(build);
  // This sibling's path begins with the root's full text, so a comparison of plain strings would
  // take it for a folder inside; the check has to go by whole path components.
  fs::create_directories(root.string() + "-old");
  fs::create_directories(scratch / "elsewhere");
  // Every file carries a good record, so only where it lies decides.
  const std::string secret = image_bytes(1000);
  store_verified(build / "qorvex-1.4.0-57.bin", secret);
  store_verified(scratch / "elsewhere" / "id_ed25519", secret);
  store_verified(root.string() + "-old/qorvex-1.3.0-41.bin", secret);
  // These links separate spelling from location: one lies inside and leads out, one lies outside
  // and leads in, and the third puts the data folder itself behind a link. What counts is where
  // the path ends up once links are followed.
  fs::create_symlink(scratch / "elsewhere" / "id_ed25519", build / "pointing-out.bin");
  fs::create_symlink(build, scratch / "elsewhere" / "into-the-folder");
  fs::create_symlink(scratch / "local", scratch / "data-link");
  // Opening a pipe for reading normally blocks until a writer appears, so a transfer that simply
  // opened the path would hang here instead of failing.
  ASSERT_EQ(::mkfifo((build / "pipe.bin").c_str(), 0600), 0);

  // A missing file outside gets the same text as an existing one, so the answer does not tell
  // whether a file exists there. Inside the folder, the plain PACKAGE_MISSING is used.
  const std::string outside = "PACKAGE_MISSING: the image is not in the program's firmware folder";
  const StoredPathCase cases[] = {
      {"the stored image", (build / "qorvex-1.4.0-57.bin").string(), ""},
      {"spelled with a detour", (build / ".." / "57" / "." / "qorvex-1.4.0-57.bin").string(), ""},
      {"through a link from outside into the folder",
       (scratch / "elsewhere" / "into-the-folder" / "qorvex-1.4.0-57.bin").string(), ""},
      {"the data folder behind a link", (scratch / "data-link" / fs::relative(build, scratch / "local") /
                                         "qorvex-1.4.0-57.bin").string(), ""},
      {"a file elsewhere", (scratch / "elsewhere" / "id_ed25519").string(), outside},
      {"climbing out with ..", (build / ".." / ".." / ".." / ".." / ".." / "elsewhere" / "id_ed25519").string(),
       outside},
      {"a link inside that points out", (build / "pointing-out.bin").string(), outside},
      {"a folder whose name only begins like it", root.string() + "-old/qorvex-1.3.0-41.bin", outside},
      {"the folder itself", root.string(), outside},
      {"a relative path", "id_ed25519", outside},
      {"a missing file elsewhere", (scratch / "elsewhere" / "nothing.bin").string(), outside},
      {"a missing file inside", (build / "nothing.bin").string(), "PACKAGE_MISSING"},
      {"a named pipe inside", (build / "pipe.bin").string(), "PACKAGE_MISSING"},
      {"a folder inside", build.string(), "PACKAGE_MISSING"},
      {"no path", "", "PACKAGE_MISSING"},
  };
  for (const auto& c : cases) {
    manager.end_ota_session();
    acking = AckingDevice{};
    auto device = connect_in_session();
    // The program names the folder without resolving it; here the data folder is a link.
    auto sent = transfer_ota_image(manager, events, {c.path, 1000, 1024},
                                   {system_file_system(), scratch / "data-link" / fs::relative(root, scratch / "local"),
                                    signer.public_key_base64()});
    if (c.error.empty()) {
      EXPECT_TRUE(sent.ok()) << c.name << ": " << sent.error();
      EXPECT_EQ(acking.received, secret) << c.name;
    } else {
      // A wrongly accepted path shows up as "streamed", so error() is not called on a successful
      // result.
      EXPECT_EQ(sent.ok() ? "streamed" : sent.error(), c.error) << c.name;
      EXPECT_EQ(device->written_text(), "") << c.name;
    }
    events.take();
  }
}


// One departure from a good image. `change` runs after image and record have been written and may
// alter the files or the source; an empty `error` means the image must be streamed.
struct UnprovenCase {
  const char* name;
  std::function<void(const std::filesystem::path& image, ImageSource& source)> change;
  std::string error;
};

// Only the bytes the download verified may reach the device: the record beside the image
// is proven on the very bytes read for sending, before the port is taken.
TEST_F(OtaTransferTest, UnprovenImagesAreRefusedBeforeAnyByteIsSent) {
  namespace fs = std::filesystem;
  const std::string image = image_bytes(1000);
  std::string swapped = image;
  // Turns the last byte from 105 into 41 and keeps the size, so only the digest can tell. The byte
  // lies in the third chunk: a check made while sending would notice it after earlier chunks had
  // left.
  swapped[999] = static_cast<char>(swapped[999] ^ 0x40);
  // A second key signs the right bytes, which gives a well-formed signature that does not fit the
  // public key in source().
  const std::string stranger_signature = testing::TestSigningKey().sign_base64(image);
  // Leaves the record beside the image as it was.
  auto rewrite = [](const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  // Writes the text directly, so that records write_image_record would not produce can be stored.
  auto record = [](const fs::path& image_file, const std::string& text) {
    std::ofstream(image_record_path(image_file), std::ios::trunc) << text;
  };
  const std::string invalid = "MANIFEST_INVALID: Cloud firmware signature is invalid.";
  const std::string no_record = "CHECKSUM_FAILED: The image has no verification record.";
  // The digest is compared first and the signature checked on top of it: swapped bytes alone fail
  // the checksum, while swapped bytes with their own digest get past it and fail the signature. A
  // malformed key or signature has its own error. A record that is absent, unreadable as a record,
  // too large, a pipe or a link counts as no record, even if the link leads to a good one. An
  // ASSERT inside these functions leaves only the function, not the test.
  const UnprovenCase cases[] = {
      {"the verified image", [](auto&, auto&) {}, ""},
      {"no record beside it", [](const fs::path& f, auto&) { fs::remove(image_record_path(f)); }, no_record},
      {"other bytes of the same size", [&](const fs::path& f, auto&) { rewrite(f, swapped); },
       "CHECKSUM_FAILED: Expected " + sha256_hex(image) + ", received " + sha256_hex(swapped) + "."},
      {"other bytes and a record with their digest",
       [&](const fs::path& f, auto&) {
         rewrite(f, swapped);
         ASSERT_TRUE(write_image_record(system_file_system(), f,
                                        {sha256_hex(swapped), signer.sign_base64(image)}).ok());
       },
       invalid},
      {"signed by another key",
       [&](const fs::path& f, auto&) {
         ASSERT_TRUE(write_image_record(system_file_system(), f, {sha256_hex(image), stranger_signature}).ok());
       },
       invalid},
      {"a key that is no key",
       [](auto&, ImageSource& source) { source.public_key = std::string(testing::kPlaceholderSigningKey); },
       "MANIFEST_INVALID: signing key"},
      {"a signature that is no signature",
       [&](const fs::path& f, auto&) {
         ASSERT_TRUE(write_image_record(system_file_system(), f, {sha256_hex(image), "c2lnbmF0dXJl"}).ok());
       },
       "MANIFEST_INVALID: signature"},
      {"a record that is not one", [&](const fs::path& f, auto&) { record(f, R"({"sha256":1})"); }, no_record},
      {"a record that is no JSON", [&](const fs::path& f, auto&) { record(f, "sha256 signature"); },
       no_record},
      {"a record too large to be one",
       [&](const fs::path& f, auto&) {
         record(f, R"({"sha256":")" + sha256_hex(image) + R"(","signature":")" + signer.sign_base64(image) +
                       R"(","padding":")" + std::string(5000, ' ') + R"("})");
       },
       no_record},
      {"a named pipe for a record",
       [](const fs::path& f, auto&) {
         fs::remove(image_record_path(f));
         ASSERT_EQ(::mkfifo(image_record_path(f).c_str(), 0600), 0);
       },
       no_record},
      {"a record that is a link to a good one",
       [](const fs::path& f, auto&) {
         fs::rename(image_record_path(f), f.string() + ".elsewhere");
         fs::create_symlink(f.string() + ".elsewhere", image_record_path(f));
       },
       no_record},
  };
  for (const auto& c : cases) {
    manager.end_ota_session();
    acking = AckingDevice{};
    auto device = connect_in_session();
    // The previous case may have left a pipe or a link under this name; write_image needs the
    // place free. Removing a link leaves its target alone, and a missing file is no error.
    fs::remove(image_record_path(scratch / "image.bin"));
    const std::string path = write_image(1000);
    ImageSource from = source();
    c.change(path, from);
    auto sent = transfer_ota_image(manager, events, {path, 1000, 1024}, from);
    if (c.error.empty()) {
      // On failure the error text takes the place of the received bytes, so the mismatch shows the
      // reason.
      EXPECT_EQ(sent.ok() ? acking.received : sent.error(), image) << c.name;
    } else {
      EXPECT_EQ(sent.ok() ? "streamed" : sent.error(), c.error) << c.name;
      EXPECT_EQ(device->written_text().size(), 0u) << c.name;
      EXPECT_TRUE(events.take().empty()) << c.name;
    }
    // Drops the progress of a streamed image, so that the next refusal can check for an empty
    // list.
    events.take();
  }
}

}  // namespace
}  // namespace qorvex
