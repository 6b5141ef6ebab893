/*
 * Reserves the link for a firmware transfer and runs the exchanges around the chunk stream. The
 * expected order is begin_ota_session, prepare_ota, the chunks and then finish_ota, while
 * abort_ota may come at any point. The session flag lives in the SerialManager, and a failure here
 * leaves it set. An error line from the device becomes an Error with its full text in prepare_ota
 * and finish_ota, but an ordinary reply in abort_ota.
 */
#include "core/serial/ota_session.h"

#include "base/error_codes.h"

#include <charconv>

namespace qorvex {
namespace {

constexpr char kPreparing[] = "QORVEX:OTA_PREPARING:";
constexpr char kReady[] = "QORVEX:OTA_READY:";
constexpr char kError[] = "QORVEX:OTA_ERROR:";
constexpr char kNotAccepted[] = "OTA_BEGIN was not accepted by the device.";
constexpr char kDisconnected[] = "The device disconnected during OTA preparation.";

Error unexpected(std::string_view line) { return Error{"Unexpected OTA response: " + std::string(line)}; }

Error mismatch(const char* what) { return Error{std::string("OTA preparation response mismatch: ") + what}; }

std::optional<uint64_t> positive_decimal(std::string_view text) {
  // std::from_chars accepts no plus sign, so one is removed first: "+5" gives 5.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // The end check refuses trailing text such as "12x"; zero and numbers beyond 64 bits are refused
  // as well.
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace

Status require_ota_session(SerialManager& manager) {
  if (!manager.ota_active()) return make_error(error_code::kOtaSessionInactive);
  return ok_status();
}

Status begin_ota_session(SerialManager& manager) {
  auto held = manager.lock_port();
  if (!held->open_port) return make_error(error_code::kNotConnected);
  // The flag is touched only after the port check, so a refusal for a missing port leaves no
  // session behind.
  if (manager.swap_ota_active()) return make_error(error_code::kOtaSessionBusy);
  return ok_status();
}

Result<OtaSlotReply> parse_ota_slot_reply(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix)) return unexpected(line);
  std::string_view rest = line.substr(prefix.size());
  auto first = rest.find(':');
  if (first == std::string_view::npos) return unexpected(line);
  // For the ready prefix, "QORVEX:OTA_READY:ota_1:1966080:1.2:b" gives slot "ota_1", size 1966080
  // and release "1.2:b".
  auto second = rest.find(':', first + 1);
  if (second == std::string_view::npos) return unexpected(line);
  OtaSlotReply reply;
  reply.slot = std::string(rest.substr(0, first));
  auto size = positive_decimal(rest.substr(first + 1, second - first - 1));
  reply.release = std::string(rest.substr(second + 1));
  if (reply.slot.empty() || reply.release.empty() || !size) return unexpected(line);
  reply.size = *size;
  return reply;
}

Status check_ota_ready(std::string_view line, const OtaBeginArgs& args) {
  auto ready = parse_ota_slot_reply(line, kReady);
  if (!ready) return ready.error_value();
  if (ready->slot != args.target_slot) return mismatch("target slot");
  // The size in a ready line is that of the partition, so a larger one is fine: an image of
  // 1000000 bytes fits 1966080.
  if (ready->size < args.image_size) return mismatch("partition size");
  if (ready->release != args.release_id) return mismatch("release");
  return ok_status();
}

Status prepare_ota(SerialManager& manager, EventSink& events, const OtaBeginArgs& args) {
  if (auto session = require_ota_session(manager); !session) return session;
  // The exchange below has no command gate of its own, so the begin line is checked here, before
  // anything is sent.
  if (!args.begin_command.starts_with("QORVEX:OTA_BEGIN:")) return Error{kNotAccepted};

  auto held = manager.lock_port();
  // Earlier input is dropped, so a ready line from a previous attempt cannot answer this one. The
  // final `true` lets a quit cut the wait short.
  LineRequest begin{args.begin_command, {kPreparing, kReady, kError}, kOtaBeginReplyTimeout, false, std::nullopt, true};
  auto reply = send_line_and_wait(manager, *held, begin);
  if (!reply) return reply.error_value();
  // An empty reply means either a stop or a time-out, and only the manager can tell which.
  if (!reply->has_value()) {
    if (manager.transfers_stopped())
      return make_error(error_code::kSerialTaskFailed, "the program is ending: the answer to the begin line was not awaited");
    return Error{kNotAccepted};
  }
  std::string line = std::move(**reply);

  // The reply starts at the matched prefix even when the device put other text before it, so
  // testing the beginning is enough.
  if (line.starts_with(kError)) return Error{line};
  // A device that is ready at once skips the preparing step, and then no phase event is emitted.
  if (line.starts_with(kReady)) return check_ota_ready(line, args);
  if (!line.starts_with(kPreparing)) return unexpected(line);

  auto preparing = parse_ota_slot_reply(line, kPreparing);
  if (!preparing) return preparing.error_value();
  if (preparing->slot != args.target_slot) return mismatch("target slot");
  // Here the device repeats the announced image size, so it must be equal, unlike the partition
  // size in a ready line.
  if (preparing->size != args.image_size) return mismatch("image size");
  if (preparing->release != args.release_id) return mismatch("release");

  events.emit_event("serial://ota-phase", Json("preparing"));

  // read_matching_line uses the port without checking it, so it must be known to be open.
  if (!held->open_port) return Error{kDisconnected};
  // No write and no purge: the ready line may already be waiting in the buffer.
  auto ready = read_matching_line_until_stopped(manager, *held, {kReady, kError}, kOtaPrepareTimeout, true);
  // The system's error text is replaced by a fixed message, and the port is not closed here.
  if (!ready) return Error{kDisconnected};
  if (!ready->has_value()) {
    // The page is gone by then, so the text only reaches the log.
    if (manager.transfers_stopped())
      return make_error(error_code::kSerialTaskFailed, "the program is ending: the preparation was not awaited");
    return Error{"The device did not finish OTA preparation within the bounded window."};
  }
  if ((*ready)->starts_with(kError)) return Error{**ready};
  return check_ota_ready(**ready, args);
}

Result<std::string> finish_ota(SerialManager& manager) {
  if (auto session = require_ota_session(manager); !session) return session.error_value();
  // `stoppable` keeps its default of false, so a quit does not cut this wait short.
  LineRequest end{"QORVEX:OTA_END", {"QORVEX:OTA_REBOOTING:", kError}, kOtaEndReplyTimeout, false, std::nullopt};
  auto reply = send_command(manager, end);
  if (!reply) return reply.error_value();
  if (!reply->has_value()) return Error{"OTA_END response timed out."};
  std::string line = std::move(**reply);
  if (line.starts_with(kError)) return Error{line};
  if (line.starts_with("QORVEX:OTA_REBOOTING:")) return line;
  return unexpected(line);
}

Result<Reply> abort_ota(SerialManager& manager) {
  // Input that has already arrived is kept, so an error line still waiting in the buffer can come
  // back as the answer to the abort.
  LineRequest abort{"QORVEX:OTA_ABORT", {"QORVEX:OTA_ABORTED", kError}, kOtaAbortReplyTimeout, true, std::nullopt};
  return send_command(manager, abort);
}

}  // namespace qorvex
