/*
 * Streams a verified firmware image to the device in windows and returns the image size once all
 * of it is acknowledged. Each window goes out as one batch of chunk lines, and await_acks then
 * expects one acknowledgement per chunk, in order. The confirmed offset moves only through these,
 * and the next window starts from it. The port lock is held from the first window to the last. An
 * error ends the transfer at once, with no resend, and leaves the session to the caller.
 */
#include "core/serial/ota_transfer.h"

#include "core/firmware/stored_image.h"
#include "core/serial/line_exchange.h"
#include "core/serial/ota_session.h"
#include "base/base64.h"
#include "base/error_codes.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace qorvex {
namespace {

using std::chrono::milliseconds;

constexpr char kAck[] = "QORVEX:OTA_ACK:";
constexpr char kError[] = "QORVEX:OTA_ERROR:";
constexpr char kInvalidWindow[] = "Invalid bounded OTA window.";

constexpr std::array<std::string_view, 12> kDeviceCodes = {
    "BEGIN", "STATE", "OFFSET", "CHUNK", "WRITE", "SIZE", "CRYPTO", "SHA", "SIGNATURE", "IMAGE", "NVS", "BOOT"};

std::string device_code(std::string_view line) {
  // The line must begin with the error prefix. "QORVEX:OTA_ERROR:SHA:bad" gives "SHA"; a code
  // outside the list becomes "UNKNOWN", so free text from the device does not enter the error.
  std::string_view rest = line.substr(std::string_view(kError).size());
  std::string_view code = rest.substr(0, rest.find(':'));
  for (auto known : kDeviceCodes) {
    if (code == known) return std::string(code);
  }
  return "UNKNOWN";
}

// 1 to 7 decimal digits, without a leading zero unless the number is "0".
std::optional<uint64_t> ack_number(std::string_view digits) {
  // Seven digits keep the value at 9999999 or below, so the sum cannot overflow.
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// The answer of a transfer that the quitting program stopped; the page is gone by then, so
// the text only reaches the log.
Error stopped_transfer(uint64_t confirmed) {
  return make_error(error_code::kSerialTaskFailed,
                    "the program is ending: the transfer stopped at " + std::to_string(confirmed));
}

// Waits for the acknowledgements of one window; returns the new confirmed offset. A stop
// is seen at once.
Result<uint64_t> await_acks(SerialManager& manager, PortState& state, const std::vector<uint64_t>& expected,
                            uint64_t confirmed) {
  LinkClock& clock = manager.clock();
  // All acknowledgements of the window share this deadline; one that arrives does not extend it.
  const auto deadline = clock.now() + kOtaWindowAckTimeout;
  for (uint64_t want : expected) {
    const auto now = clock.now();
    // After a stop the code goes on even past the deadline: the read below then returns nothing at
    // once, and the result names the stop instead of a time-out.
    if (now >= deadline && !manager.transfers_stopped()) return ota_ack_error(error_code::kOtaAckTimeout, want, confirmed);
    auto left = std::max(std::chrono::ceil<milliseconds>(deadline - now), milliseconds(0));
    // An unfinished line is not tried here: "QORVEX:OTA_ACK:38" may be the first part of
    // "QORVEX:OTA_ACK:384" and would be taken for a wrong offset.
    auto read = read_matching_line_until_stopped(manager, state, {kAck, kError}, left, false);
    if (!read) return ota_ack_error(error_code::kOtaAckTransport, want, confirmed);
    if (!read->has_value()) {
      if (manager.transfers_stopped()) return stopped_transfer(confirmed);
      return ota_ack_error(error_code::kOtaAckTimeout, want, confirmed);
    }
    const std::string& line = **read;
    // The whole line must be equal, so trailing text or a leading zero in the number does not
    // count as an acknowledgement.
    if (line == kAck + std::to_string(want)) {
      confirmed = want;
      continue;
    }
    if (line.starts_with(kError))
      return ota_ack_error(error_code::kOtaAckDeviceRejected, want, confirmed, std::nullopt, device_code(line));
    // A well-formed number other than the awaited one, such as a repeat of an earlier
    // acknowledgement, is a mismatch; anything unreadable is malformed.
    if (auto received = ack_number(std::string_view(line).substr(std::string_view(kAck).size())))
      return ota_ack_error(error_code::kOtaAckOffsetMismatch, want, confirmed, received);
    return ota_ack_error(error_code::kOtaAckMalformed, want, confirmed);
  }
  return confirmed;
}

}  // namespace

Error ota_ack_error(std::string_view code, uint64_t expected, uint64_t confirmed,
                    const std::optional<uint64_t>& received, const std::optional<std::string>& device_code) {
  // A wrong offset reads, for example, "expected=768; confirmed=384; received=512"; the optional
  // parts appear only when given.
  std::string detail = "expected=" + std::to_string(expected) + "; confirmed=" + std::to_string(confirmed);
  if (received) detail += "; received=" + std::to_string(*received);
  if (device_code) detail += "; device=" + *device_code;
  return make_error(code, detail);
}

Result<uint64_t> transfer_ota_image(SerialManager& manager, EventSink& events, const OtaTransferArgs& args,
                                    const ImageSource& source) {
  if (auto session = require_ota_session(manager); !session) return session.error_value();
  if (args.image_size < 1 || args.image_size > kMaxOtaImageBytes) return Error{kInvalidWindow};

  // Everything that goes out comes from these bytes, proven before the port is touched.
  auto verified = read_verified_image(source, args.binary_path, args.image_size);
  if (!verified) return verified.error_value();
  const std::string& image = *verified;

  // The lock is taken after the image has been read and verified, so the file work does not keep
  // others from the port.
  auto held = manager.lock_port();
  if (!held->open_port) return make_error(error_code::kNotConnected);

  LinkClock& clock = manager.clock();
  // Every requested size other than 1024 falls back to 384.
  const std::size_t window = args.window_size == 1024 ? 1024 : 384;
  uint64_t confirmed = 0;
  // Starting one second back lets the first window report progress at once if the interval is no
  // longer than that.
  auto last_event = clock.now() - std::chrono::seconds(1);

  for (;;) {
    // `confirmed` cannot pass the image size, because the last offset awaited in a window is its
    // own end; the subtraction therefore never wraps.
    const std::size_t n = std::min<std::size_t>(window, image.size() - static_cast<std::size_t>(confirmed));
    if (n == 0) {
      if (confirmed != args.image_size) {
        return make_error(error_code::kChecksumFailed, "Expected " + std::to_string(args.image_size) +
                                                       " bytes, streamed " + std::to_string(confirmed) + ".");
      }
      return args.image_size;
    }

    std::string batch;
    batch.reserve(n * 2);
    std::vector<uint64_t> expected;
    // The last chunk takes what is left: with 100-byte chunks, 250 bytes from offset 0 would go
    // out as 100, 100 and 50.
    for (std::size_t at = 0; at < n; at += kOtaChunkBytes) {
      const std::size_t len = std::min(kOtaChunkBytes, n - at);
      const uint64_t offset = confirmed + at;
      batch += "QORVEX:OTA_CHUNK:" + std::to_string(offset) + ":" +
               base64_encode(std::string_view(image).substr(static_cast<std::size_t>(offset), len)) + "\n";
      // An acknowledgement names the offset behind its chunk, not the start, so those chunks would
      // expect 100, 200 and 250.
      expected.push_back(offset + len);
    }
    // The write deadline applies to the whole batch, not to each line in it.
    if (auto written = write_with_deadline(*held->open_port, batch, clock); !written) return written.error_value();

    auto acked = await_acks(manager, *held, expected, confirmed);
    if (!acked) return acked.error_value();
    confirmed = *acked;

    const auto now = clock.now();
    // The last window is reported whatever the interval says, so the progress ends at the full
    // size.
    if (confirmed == args.image_size || now - last_event >= kOtaProgressInterval) {
      last_event = now;
      Json progress = Json::object();
      progress["sent"] = confirmed;
      progress["total"] = args.image_size;
      events.emit_event("serial://ota-progress", progress);
    }
  }
}

}  // namespace qorvex
