// The one routine through which every line goes to the device and every reply comes
// back: the command gate, the connection check, the write with its deadline and the read
// that waits for an expected prefix. A missing reply is no error: the caller gets
// nothing and decides what that means.
//
// Error texts (the code is the part before the first ":"):
//   "OTA_SESSION_BUSY", "NOT_CONNECTED", "WRITE_FAILED: Command must be a single line.",
//   "WRITE_FAILED: Timed out while writing <n>/<total> bytes.",
//   "WRITE_FAILED: Invalid serial write result <n>.", "WRITE_FAILED: <system text>",
//   "READ_FAILED: <system text>".
// A read failure, or a write failure other than the time-out and the single-line
// refusal, means the link is gone: outside an OTA session it closes the port.
#pragma once

#include "core/serial/serial_manager.h"
#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

using Reply = std::optional<std::string>;

struct LineRequest {
  std::string command;                // without its line feed
  std::vector<std::string> prefixes;  // empty: no reply is awaited
  std::chrono::milliseconds timeout{0};
  bool preserve_input = false;        // false: input that arrived before the line is dropped
  std::optional<uint64_t> expected_connection_id;
  // true: the wait for the reply ends at once when the program is ending, as
  // read_matching_line_until_stopped's does; for waits a quit must not sit out.
  bool stoppable = false;
};

inline constexpr std::chrono::milliseconds kWriteDeadline{3000};
inline constexpr std::size_t kReceiveBufferLimit = 262144;  // beyond this only the tail is kept
inline constexpr std::size_t kReceiveBufferKeep = 65536;

// The time-out of the request commands: whole milliseconds clamped to 50..120000.
std::chrono::milliseconds clamp_request_timeout(uint64_t timeout_ms);

// Writes all of `bytes` within 3 s, pausing 2 ms whenever the port takes nothing.
Status write_with_deadline(SerialPortIo& port, std::string_view bytes, LinkClock& clock);

// Reads lines into `state.receive_buffer` and takes them out one by one until one holds
// an expected prefix or `timeout` passes. Lines that match nothing are dropped. At the
// deadline, when `match_rest_at_deadline`, an unterminated rest is tried as well. The
// port must be open (port lock held).
Result<Reply> read_matching_line(PortState& state, const std::vector<std::string>& prefixes,
                                 std::chrono::milliseconds timeout, bool match_rest_at_deadline,
                                 LinkClock& clock);

// read_matching_line in slices of at most 50 ms; before each slice it looks whether the
// program is ending (SerialManager::stop_transfers) and, when it is, returns nothing at
// once, so a caller tells a stop from a time-out by asking `transfers_stopped()`. The
// unterminated rest is tried only at the real deadline.
Result<Reply> read_matching_line_until_stopped(SerialManager& manager, PortState& state,
                                               const std::vector<std::string>& prefixes,
                                               std::chrono::milliseconds timeout, bool match_rest_at_deadline);

// Closes the port after a failure that means the link is gone (see above); nothing
// happens during an OTA session. Port lock held.
void handle_link_error(SerialManager& manager, PortState& state, const std::string& error);

// The exchange itself, with the port lock held; no command gate.
Result<Reply> send_line_and_wait(SerialManager& manager, PortState& state, const LineRequest& request);

// The command gate, then the port lock, then the exchange. The gate is looked at again
// once the lock is held: a session may have begun while this line waited for the lock.
Result<Reply> send_command(SerialManager& manager, const LineRequest& request);

// Body of `serial_request`: clamps `request.timeout`'s milliseconds, then send_command.
Result<Reply> request_reply(SerialManager& manager, LineRequest request, uint64_t timeout_ms);

// Body of `serial_wait_response`: reads without sending, under the port lock for the
// whole wait; no gate, no connection check, no purge, and a match does not verify.
Result<Reply> wait_reply(SerialManager& manager, const std::vector<std::string>& prefixes, uint64_t timeout_ms);

}  // namespace qorvex
