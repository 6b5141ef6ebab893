// What the device emulator is and how it misbehaves. Every knob has a command-line form
// (see main.cpp and README.md); tests in the same process set them directly.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qorvex::emulator {

using std::chrono::milliseconds;

// How the device answers "QORVEX:OTA_BEGIN:...".
enum class BeginReply {
  kPreparing,            // OTA_PREPARING, then OTA_READY after `prepare_time`
  kReadyAtOnce,          // OTA_READY straight away
  kPreparingThenSilent,  // OTA_PREPARING and nothing more
  kWrongSlot,            // OTA_PREPARING naming the other slot
  kWrongSize,            // OTA_PREPARING naming one byte more
  kWrongRelease,         // OTA_PREPARING naming another release
  kSmallPartition,       // OTA_READY with a partition one byte smaller than the image
  kMalformed,            // OTA_READY with an empty slot field
  kError,                // OTA_ERROR:<code>
  kSilent,               // nothing
};

// A fault in the acknowledgement of one chunk (counted from 0).
enum class AckFault {
  kNone,
  kSilent,       // no acknowledgement for that chunk
  kRepeat,       // the previous chunk's acknowledgement again
  kLeadingZero,  // the right number with a leading zero
  kEightDigits,  // an eight-digit number
  kGarbage,      // "QORVEX:OTA_ACK:" followed by letters
  kError,        // OTA_ERROR:<code>:<detail> instead
  kHangUp,       // the device goes away (the pseudo-terminal closes)
  kLogLine,      // a device log line before the (correct) acknowledgement
};

enum class EndReply {
  kVerify,  // check size, SHA-256 and signature; OTA_REBOOTING or the matching OTA_ERROR
  kError,   // OTA_ERROR:<code>
  kSilent,
};

enum class RebootOutcome {
  kComesBack,     // back after `reboot_time` with the new firmware
  kRollsBack,     // back after `reboot_time` with the old firmware
  kNeverReturns,  // the port path disappears for good
};

struct Knobs {
  // Identity, as INFO reports it.
  std::string firmware_version = "1.3.0";
  std::string build = "2025.06.1";
  uint64_t build_number = 41;
  std::string hardware = "esp32s3-amoled-1.64";
  std::string device_id = "QVX-EMU-0001";
  std::string active_slot = "ota_0";
  uint64_t ota_space = 3145728;
  uint64_t security_version = 1;
  std::string capabilities = "reboot,moments3";
  uint64_t protocol_version = 3;
  bool ota_state_upper = false;       // otaState in capitals ("IDLE"), as some firmware sends it

  // How every reply goes out.
  bool silent = false;                // never answer anything
  milliseconds reply_delay{0};        // answer this late
  bool malformed = false;             // garble the verb of every reply ("QORVEX:PONGX:...")
  bool noise = false;                 // a log line and junk bytes before every reply
  bool split_writes = false;          // replies leave a few bytes at a time
  bool throttle = false;              // both directions limited to 11,520 bytes/s

  // Device answers.
  bool focus_active = false;          // notes are refused with focus_active
  bool animation_queue_full = false;  // habit cues answer "animation queue full"

  // Firmware transfer.
  BeginReply begin_reply = BeginReply::kPreparing;
  std::string begin_error_code = "STATE";
  milliseconds prepare_time{150};
  AckFault ack_fault = AckFault::kNone;
  std::size_t ack_fault_chunk = 0;
  std::string ack_error_code = "WRITE";
  EndReply end_reply = EndReply::kVerify;
  std::string end_error_code = "IMAGE";
  std::string signing_key;            // base64 Ed25519 public key; empty: signatures not checked
  RebootOutcome reboot = RebootOutcome::kComesBack;
  milliseconds reboot_time{300};
  // After a restart into a new image: its build number (0: one above the old one), how many
  // INFO answers still report bootState "pending", and how many INFO requests get a void
  // answer first.
  uint64_t update_build_number = 0;
  int pending_boot_reads = 0;
  int info_failures_after_restart = 0;
};

// The line rate of 115200 baud with 10 bits per byte.
inline constexpr double kLineBytesPerSecond = 11520.0;

}  // namespace qorvex::emulator
