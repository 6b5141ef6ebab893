// Streaming a verified firmware image to the device in acknowledged windows of chunk
// lines: "QORVEX:OTA_CHUNK:<offset>:<base64 of at most 384 bytes>", each answered by
// "QORVEX:OTA_ACK:<offset + length>" in order.
#pragma once

#include "core/dispatch/event_sink.h"
#include "core/firmware/stored_image.h"
#include "core/serial/serial_manager.h"
#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

struct OtaTransferArgs {
  std::string binary_path;  // the verified image
  uint64_t image_size = 0;  // bytes the file must hold and the device must acknowledge
  uint64_t window_size = 0; // exactly 1024 selects 1024-byte windows; anything else 384
};

inline constexpr uint64_t kMaxOtaImageBytes = 3145728;
inline constexpr std::size_t kOtaChunkBytes = 384;
inline constexpr std::chrono::milliseconds kOtaWindowAckTimeout{8000};
inline constexpr std::chrono::milliseconds kOtaProgressInterval{100};

// "<code>: expected=<e>; confirmed=<c>[; received=<r>][; device=<device code>]", where `code` is
// one of the error_code::kOtaAck* codes ("OTA_ACK_transport", "OTA_ACK_timeout",
// "OTA_ACK_deviceRejected", "OTA_ACK_offsetMismatch", "OTA_ACK_malformed").
Error ota_ack_error(std::string_view code, uint64_t expected, uint64_t confirmed,
                    const std::optional<uint64_t>& received = std::nullopt,
                    const std::optional<std::string>& device_code = std::nullopt);

// Body of `serial_ota_transfer`: the number of bytes streamed and acknowledged, which
// equals `image_size`. The image is read once and proven against the record the download
// left beside it before the port is taken (read_verified_image: the "PACKAGE_MISSING",
// "CHECKSUM_FAILED" and "MANIFEST_INVALID" texts); only those bytes are streamed, so
// nothing unproven ever reaches the device, and no byte past `image_size`: a longer file
// fails with "CHECKSUM_FAILED: Expected <n> bytes, the file holds more." before a byte is
// sent, a shorter one, once its bytes are acknowledged, with
// "CHECKSUM_FAILED: Expected <n> bytes, streamed <m>.". Each window's lines go out in one
// write; the first missing, late, wrong or refused acknowledgement ends the transfer
// (nothing is sent twice). Emits "serial://ota-progress" {sent, total} after acknowledged
// windows, at most every 100 ms and always for the last one.
Result<uint64_t> transfer_ota_image(SerialManager& manager, EventSink& events, const OtaTransferArgs& args,
                                    const ImageSource& source);

}  // namespace qorvex
