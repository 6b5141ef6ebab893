/*
 * Connects in two stages. Under the port lock, whatever is open is swapped for the requested path
 * and the record gets a new connection id; then, with the lock released, that connection is pinged
 * until an identity reply arrives. The id ties the stages together: the pings carry it, and the
 * cleanup closes the port only while the record still has it, so a newer connection is left alone.
 */
#include "core/serial/port_connection.h"

#include "base/error_codes.h"
#include "base/log.h"
#include "core/serial/line_exchange.h"

namespace qorvex {
namespace {

using std::chrono::milliseconds;

constexpr char kLogTarget[] = "qorvex_lib::serial";
constexpr int kHandshakeAttempts = 3;
constexpr milliseconds kHandshakeTimeout{1400};
constexpr milliseconds kHandshakePause{200};

Error open_error(const PortOpenResult& opened) {
  switch (opened.failure) {
    case PortOpenFailure::kNotFound: return make_error(error_code::kOpenFailed, "device not found");
    case PortOpenFailure::kBusy:
      return make_error(error_code::kExclusiveAccessFailed, "the port is in use by another application");
    case PortOpenFailure::kOther: break;
  }
  return make_error(error_code::kOpenFailed, opened.error);
}

// The colon keeps the match strict: "QORVEX:PONG:1" passes, "QORVEX:PONGX" does not.
bool is_identity_reply(const std::string& reply) {
  return reply == "QORVEX:PONG" || reply.starts_with("QORVEX:PONG:");
}

Result<ConnectResult> attempt(SerialManager& manager, const std::string& path) {
  // Read from the atomic flag before the lock is taken, so a refusal neither waits for a running
  // exchange nor reaches close_port.
  if (manager.ota_active()) return make_error(error_code::kOtaSessionBusy);

  uint64_t id = 0;
  {
    auto held = manager.lock_port();
    manager.close_port(*held);
    PortOpenResult opened = manager.opener().open(path);
    if (!opened.port) return open_error(opened);
    // Reached only after a successful open: a failed one leaves the record closed with its old id.
    // The id must be raised before it is read below.
    manager.note_opened(*held);
    held->open_port = std::move(opened.port);
    held->port_name = path;
    held->receive_buffer.clear();
    held->verified = false;
    manager.update_evidence(*held);
    id = held->connection_id;
  }

  // The port lock is free between attempts; each ping takes it through send_command.
  LineRequest ping{"QORVEX:PING", {"QORVEX:PONG"}, kHandshakeTimeout, false, id};
  for (int i = 1; i <= kHandshakeAttempts; ++i) {
    auto reply = send_command(manager, ping);
    if (!reply) {
      // A failed exchange ends the attempt at once; only a missing or foreign reply is tried
      // again.
      manager.disconnect_if_current(id);
      return reply.error_value();
    }
    if (reply->has_value() && is_identity_reply(**reply)) return ConnectResult{id, **reply};
    // There is no pause after the last try, so full silence costs about 3 x 1400 + 2 x 200 = 4600
    // ms.
    if (i < kHandshakeAttempts) manager.clock().sleep(kHandshakePause);
  }
  manager.disconnect_if_current(id);
  return make_error(error_code::kIdentifyFailed, "Qorvex did not answer the identity handshake.");
}

}  // namespace

Result<ConnectResult> open_and_identify(SerialManager& manager, const std::string& path) {
  auto result = attempt(manager, path);
  if (result) {
    log_record(LogLevel::Info, kLogTarget,
               "connected to " + path + " (connection " + std::to_string(result->connection_id) + ")");
  } else {
    log_record(LogLevel::Warn, kLogTarget, "connection to " + path + " failed: " + result.error());
  }
  return result;
}

Json to_json(const ConnectResult& result) {
  Json out = Json::object();
  out["connectionId"] = result.connection_id;
  out["response"] = result.response;
  return out;
}

}  // namespace qorvex
