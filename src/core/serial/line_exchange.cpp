/*
 * Sends one line to the device and waits for an incoming line that holds an expected prefix.
 * send_command passes the gate, takes the port lock and runs send_line_and_wait, which writes and
 * then reads; wait_reply only reads. Received bytes gather in the receive buffer of PortState,
 * which outlives a call, so whatever stands behind a matched line is still there for the next
 * read. Functions that are handed a PortState do not lock, so their caller must hold the port
 * lock.
 */
#include "core/serial/line_exchange.h"

#include "base/error_codes.h"
#include "base/log.h"
#include "core/serial/line_framing.h"

#include <algorithm>

namespace qorvex {
namespace {

using std::chrono::milliseconds;

constexpr char kLogTarget[] = "qorvex_lib::serial";
constexpr milliseconds kPortReadWait{20};
constexpr std::size_t kReadBlock = 512;
// How often a wait that a quit may stop looks whether the program is ending.
constexpr milliseconds kStopCheckInterval{50};

// The decision rests on the wording of the error texts built in this file: rewording "Timed out"
// or "single line" there would change which write failures close the port. An invalid write count
// is treated as a lost link.
bool means_link_lost(const std::string& error) {
  if (error.starts_with(error_code::kReadFailed)) return true;
  return error.starts_with(error_code::kWriteFailed) && error.find("Timed out") == std::string::npos &&
         error.find("single line") == std::string::npos;
}

// Takes the first complete line (up to and including the first CR or LF) out of the
// buffer; nothing when no line end has arrived yet. The first `scanned` bytes are known to
// hold no line end, so a device that floods without line ends costs one pass per byte.
std::optional<std::string> take_line(std::string& buffer, std::size_t& scanned) {
  auto end = buffer.find_first_of("\r\n", scanned);
  if (end == std::string::npos) {
    scanned = buffer.size();
    return std::nullopt;
  }
  // The bytes behind the removed line have not been searched yet, so the next search starts at the
  // front again.
  scanned = 0;
  // The line ends at the first CR or LF, so "A\r\nB\n" comes out as "A\r", "\n" and "B\n". The
  // lone "\n" cleans to nothing and the reader skips it.
  std::string line = buffer.substr(0, end + 1);
  buffer.erase(0, end + 1);
  return line;
}

}  // namespace

milliseconds clamp_request_timeout(uint64_t timeout_ms) {
  // Clamping happens on the unsigned number, before it becomes a signed duration, so a huge value
  // ends at 120000 instead of turning negative; 0 becomes 50.
  return milliseconds(std::clamp<uint64_t>(timeout_ms, 50, 120000));
}

Status write_with_deadline(SerialPortIo& port, std::string_view bytes, LinkClock& clock) {
  // One deadline covers the whole write, however many partial writes it takes.
  const auto deadline = clock.now() + kWriteDeadline;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const std::string_view rest = bytes.substr(written);
    PortIoResult r = port.write(rest);
    switch (r.status) {
      case PortIoStatus::kOk:
        // A count above what was offered would push `written` past the end and make the loop
        // finish as if all bytes had gone out.
        if (r.count > rest.size())
          return make_error(error_code::kWriteFailed, "Invalid serial write result " + std::to_string(r.count) + ".");
        written += r.count;
        break;
      case PortIoStatus::kInterrupted:
        continue;
      case PortIoStatus::kTimedOut:
      case PortIoStatus::kWouldBlock:
        break;
      case PortIoStatus::kFailed:
        return make_error(error_code::kWriteFailed, r.error);
    }
    // Completion is tested before the deadline, so a write whose last bytes go out late still
    // succeeds.
    if (written == bytes.size()) break;
    if (clock.now() >= deadline) {
      return make_error(error_code::kWriteFailed, "Timed out while writing " + std::to_string(written) + "/" +
                                                  std::to_string(bytes.size()) + " bytes.");
    }
    // The pause follows a partial write too, not only an attempt that moved nothing.
    clock.sleep(milliseconds(2));
  }
  return ok_status();
}

Result<Reply> read_matching_line(PortState& state, const std::vector<std::string>& prefixes,
                                 milliseconds timeout, bool match_rest_at_deadline, LinkClock& clock) {
  const auto deadline = clock.now() + timeout;
  char block[kReadBlock];
  // The buffer may hold input left by an earlier call, so the search begins at its first byte.
  std::size_t scanned = 0;
  for (;;) {
    // Lines already here are examined before the deadline is looked at, so a reply that
    // arrived in time is found even when the examination itself runs late.
    if (auto line = take_line(state.receive_buffer, scanned)) {
      if (auto cleaned = clean_line(*line)) {
        if (auto reply = match_prefixes(*cleaned, prefixes)) return Reply(std::move(reply));
      }
      continue;
    }
    const auto now = clock.now();
    if (now >= deadline) {
      // No line end is in the buffer at this point, so all of it is one unfinished line. A match
      // consumes it; otherwise it stays, and a later read can still complete it.
      if (match_rest_at_deadline) {
        if (auto cleaned = clean_line(state.receive_buffer)) {
          if (auto reply = match_prefixes(*cleaned, prefixes)) {
            state.receive_buffer.clear();
            return Reply(std::move(reply));
          }
        }
      }
      return Reply();
    }
    // Rounding up turns a remainder of 0.3 ms into a wait of 1 ms; rounding down would give 0 and
    // spin until the deadline.
    auto left = std::chrono::ceil<milliseconds>(deadline - now);
    PortIoResult r = state.open_port->read(block, sizeof block, std::min(left, kPortReadWait));
    switch (r.status) {
      case PortIoStatus::kOk:
        // A successful read without bytes may return at once, so a short sleep keeps the loop from
        // running hot.
        if (r.count == 0) {
          clock.sleep(milliseconds(1));
          break;
        }
        state.receive_buffer.append(block, r.count);
        // With 262100 bytes held and 512 added, 262612 exceeds the limit and the oldest 197076 are
        // erased. The cut can fall inside a line, so the first line taken afterwards may be only a
        // tail. `scanned` counted from the old front and must be reset.
        if (state.receive_buffer.size() > kReceiveBufferLimit) {
          state.receive_buffer.erase(0, state.receive_buffer.size() - kReceiveBufferKeep);
          scanned = 0;
        }
        break;
      case PortIoStatus::kInterrupted:
      case PortIoStatus::kTimedOut:
      case PortIoStatus::kWouldBlock:
        break;
      case PortIoStatus::kFailed:
        return make_error(error_code::kReadFailed, r.error);
    }
  }
}

Result<Reply> read_matching_line_until_stopped(SerialManager& manager, PortState& state,
                                               const std::vector<std::string>& prefixes, milliseconds timeout,
                                               bool match_rest_at_deadline) {
  LinkClock& clock = manager.clock();
  const auto deadline = clock.now() + timeout;
  for (;;) {
    // A stop wins over input that has already arrived: buffered lines are not examined any more.
    if (manager.transfers_stopped()) return Reply();
    const auto now = clock.now();
    // A deadline already passed gives 0 rather than a negative wait, and one last slice still
    // examines the buffered lines.
    const auto left = std::max(std::chrono::ceil<milliseconds>(deadline - now), milliseconds(0));
    const bool last = left <= kStopCheckInterval;
    // A timeout of 120 ms runs as slices of about 50, 50 and 20 ms. Trying the unfinished rest at
    // the end of an early slice would return a reply cut off in mid-arrival; it stays in the
    // buffer for the next slice instead.
    auto read = read_matching_line(state, prefixes, std::min(left, kStopCheckInterval), last && match_rest_at_deadline,
                                   clock);
    if (!read || read->has_value() || last) return read;
  }
}

void handle_link_error(SerialManager& manager, PortState& state, const std::string& error) {
  if (!means_link_lost(error)) return;
  // During a transfer the OTA commands decide themselves how the session ends.
  if (manager.ota_active()) return;
  log_record(LogLevel::Warn, kLogTarget,
             "serial link lost on " + state.port_name.value_or("none") + ": " + error);
  manager.close_port(state);
}

Result<Reply> send_line_and_wait(SerialManager& manager, PortState& state, const LineRequest& request) {
  // The connection check comes first: a line meant for an earlier link never reaches a
  // newer one.
  if (request.expected_connection_id && *request.expected_connection_id != state.connection_id)
    return make_error(error_code::kNotConnected);
  // A line break inside the command would put several lines on the wire, although the gate judged
  // the text as a single one.
  if (request.command.find_first_of("\r\n") != std::string::npos)
    return make_error(error_code::kWriteFailed, "Command must be a single line.");
  const std::string line = request.command + "\n";
  if (!state.open_port) return make_error(error_code::kNotConnected);

  // An old reply can wait in the port or in the receive buffer, so both are emptied before the
  // write; afterwards the new reply could be lost with them. Without prefixes the input is kept
  // for a later reader.
  if (!request.prefixes.empty() && !request.preserve_input) {
    (void)state.open_port->discard_input();
    state.receive_buffer.clear();
  }
  if (auto written = write_with_deadline(*state.open_port, line, manager.clock()); !written) {
    handle_link_error(manager, state, written.error());
    return written.error_value();
  }
  if (request.prefixes.empty()) return Reply();

  auto reply = request.stoppable
                   ? read_matching_line_until_stopped(manager, state, request.prefixes, request.timeout, true)
                   : read_matching_line(state, request.prefixes, request.timeout, true, manager.clock());
  if (!reply) {
    handle_link_error(manager, state, reply.error());
    return reply;
  }
  // The first matching reply on a link marks it as verified. Later replies skip the update because
  // the flag is already set.
  if (reply->has_value() && !state.verified) {
    state.verified = true;
    manager.update_evidence(state);
  }
  return reply;
}

Result<Reply> send_command(SerialManager& manager, const LineRequest& request) {
  // Refused lines return at once, without waiting for a transfer that holds the lock.
  if (!passes_command_gate(manager.ota_active(), request.command)) return make_error(error_code::kOtaSessionBusy);
  auto held = manager.lock_port();
  if (!passes_command_gate(manager.ota_active(), request.command)) return make_error(error_code::kOtaSessionBusy);
  return send_line_and_wait(manager, *held, request);
}

Result<Reply> request_reply(SerialManager& manager, LineRequest request, uint64_t timeout_ms) {
  // Whatever timeout the request carried is replaced, not combined with the argument.
  request.timeout = clamp_request_timeout(timeout_ms);
  return send_command(manager, request);
}

Result<Reply> wait_reply(SerialManager& manager, const std::vector<std::string>& prefixes, uint64_t timeout_ms) {
  auto held = manager.lock_port();
  // The port is checked before the prefixes, so an empty list on a closed port is still an error
  // and not an empty reply.
  if (!held->open_port) return make_error(error_code::kNotConnected);
  if (prefixes.empty()) return Reply();
  auto reply = read_matching_line(*held, prefixes, clamp_request_timeout(timeout_ms), true, manager.clock());
  if (!reply) handle_link_error(manager, *held, reply.error());
  return reply;
}

}  // namespace qorvex
