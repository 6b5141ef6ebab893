// Opening the device's port and proving, by the identify handshake, that the program's
// device answers on it.
#pragma once

#include "core/serial/serial_manager.h"
#include "base/result.h"

#include <cstdint>
#include <string>

namespace qorvex {

struct ConnectResult {
  uint64_t connection_id = 0;
  std::string response;  // the handshake reply, "QORVEX:PONG" or "QORVEX:PONG:..."
};

// Body of `serial_connect`. Refused with "OTA_SESSION_BUSY" during an OTA session (the
// open port stays open). Otherwise closes whatever is open, opens `path` (used as given),
// raises the connection id and sends "QORVEX:PING" up to three times (1400 ms each,
// 200 ms apart) until a reply is exactly "QORVEX:PONG" or begins with "QORVEX:PONG:".
// Errors: "OPEN_FAILED: device not found",
// "EXCLUSIVE_ACCESS_FAILED: the port is in use by another application",
// "OPEN_FAILED: <system text>", a failed exchange's text, or
// "IDENTIFY_FAILED: Qorvex did not answer the identity handshake."; after a failed
// handshake the port is closed if it still carries this attempt's id. Every outcome is
// logged.
Result<ConnectResult> open_and_identify(SerialManager& manager, const std::string& path);

Json to_json(const ConnectResult& result);

}  // namespace qorvex
