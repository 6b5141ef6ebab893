// The OTA session: the flag that reserves the link for a firmware transfer, and the
// exchanges that announce the image to the device, finish the transfer and abort it.
// The chunk stream itself is in ota_transfer.h.
//
// Nothing here closes the port or clears the session on failure: the caller aborts and
// ends the session itself (`SerialManager::end_ota_session`).
#pragma once

#include "core/dispatch/event_sink.h"
#include "core/serial/line_exchange.h"
#include "core/serial/serial_manager.h"
#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex {

struct OtaBeginArgs {
  std::string begin_command;  // the complete "QORVEX:OTA_BEGIN:..." line
  std::string target_slot;    // the slot the device must name ("ota_0" or "ota_1")
  uint64_t image_size = 0;    // the size the device must name; the least partition size
  std::string release_id;     // the release the device must name
};

struct OtaSlotReply {
  std::string slot;
  uint64_t size = 0;
  std::string release;
};

inline constexpr std::chrono::milliseconds kOtaBeginReplyTimeout{5000};
inline constexpr std::chrono::milliseconds kOtaPrepareTimeout{90000};
inline constexpr std::chrono::milliseconds kOtaEndReplyTimeout{15000};
inline constexpr std::chrono::milliseconds kOtaAbortReplyTimeout{1000};

// "OTA_SESSION_INACTIVE" while no session is active.
Status require_ota_session(SerialManager& manager);

// Body of `serial_ota_begin_session`: with the port lock held, "NOT_CONNECTED" when no
// port is open, "OTA_SESSION_BUSY" when a session is active already (it stays active).
Status begin_ota_session(SerialManager& manager);

// Reads "<prefix><slot>:<size>:<release>": the text after the prefix splits at its first
// two colons (the release keeps further ones); slot and release non-empty; size a
// decimal above 0 with an optional "+", fitting 64 bits. Otherwise
// "Unexpected OTA response: <line>".
Result<OtaSlotReply> parse_ota_slot_reply(std::string_view line, std::string_view prefix);

// A ready line must name the target slot, a partition of at least the image size and
// the release, checked in that order.
Status check_ota_ready(std::string_view line, const OtaBeginArgs& args);

// Body of `serial_ota_begin`: sends the begin line and waits 5 s for a preparing, ready
// or error reply; after a preparing reply emits "serial://ota-phase" "preparing" and
// waits up to 90 s more for the ready line. Holds the port lock throughout.
Status prepare_ota(SerialManager& manager, EventSink& events, const OtaBeginArgs& args);

// Body of `serial_ota_end`: the device's "QORVEX:OTA_REBOOTING:..." line.
Result<std::string> finish_ota(SerialManager& manager);

// Body of `serial_ota_abort`, with or without a session: the device's answer (an error
// line included) or nothing within 1 s.
Result<Reply> abort_ota(SerialManager& manager);

}  // namespace qorvex
