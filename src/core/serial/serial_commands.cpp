/*
 * Binds the device link's command names to the functions that do the work. A handler decodes its
 * arguments, calls one function on the shared state and turns the outcome into JSON or an error; a
 * decoding error is returned before the port is touched. Work that can wait for the port lock or
 * the device is registered as a task, while the two commands that only read published status or
 * clear a flag run on the main thread. The handlers keep nothing between calls: what lasts lives
 * in the serial manager that the state refers to.
 */
#include "core/serial/serial_commands.h"

#include "core/dispatch/event_sink.h"
#include "core/dispatch/with_args.h"
#include "core/firmware/firmware_folders.h"
#include "core/serial/line_exchange.h"
#include "core/serial/ota_session.h"
#include "core/serial/ota_transfer.h"
#include "core/serial/port_connection.h"
#include "core/serial/port_listing.h"
#include "core/serial/serial_manager.h"
#include "core/folders/data_folders.h"
#include "base/error_codes.h"

namespace qorvex {
namespace {

// Builds the handler that the task commands register for a failure of the task itself, as opposed
// to an error the command returns. It puts the failure text under one error code; the commands on
// the main thread register an empty JobFailure instead.
JobFailure serial_task_failed() {
  return [](const std::string& text) -> CommandResult { return make_error(error_code::kSerialTaskFailed, text); };
}

// Keeps three outcomes apart: a failed exchange is an error, a reply is its text, and an exchange
// that ended without a reply is null, which is a success to the caller.
CommandResult reply_json(const Result<Reply>& reply) {
  if (!reply) return reply.error_value();
  return reply->has_value() ? Json(**reply) : Json(nullptr);
}

// For steps that have nothing to report but success, which is answered as null.
CommandResult null_or_error(const Status& status) {
  if (!status) return status.error_value();
  return Json(nullptr);
}

// Where firmware_download stores verified images; empty when the data folder cannot be
// resolved, which lets no path through.
std::filesystem::path images_root(DataFolders& folders) {
  auto local = folders.ensure_app_local_data_dir();
  return local ? firmware_images_root(*local) : std::filesystem::path();
}

// There is no separate field for `verified`; it shows only inside the evidence text. The path is
// null while the port is closed.
Json status_json(const SerialStatus& status) {
  Json out = Json::object();
  out["connected"] = status.connected;
  out["path"] = status.path ? Json(*status.path) : Json(nullptr);
  out["connectionId"] = status.connection_id;
  out["otaActive"] = status.ota_active;
  out["evidence"] = status.evidence;
  return out;
}

// The timeout leaves through `timeout_ms`, not in the request, because request_reply takes it as a
// separate argument in plain milliseconds. It is written only when the lambda runs, so use it only
// after checking the result for success.
Result<LineRequest> decode_request(const ArgReader& a, uint64_t* timeout_ms) {
  auto record = a.record("args");
  if (!record) return record.error_value();
  RecordReader r(a, "args", *record);
  return with_args(
      [&](std::string command, std::optional<std::vector<std::string>> prefixes, uint64_t timeout, bool preserve,
          std::optional<uint64_t> expected) -> Result<LineRequest> {
        *timeout_ms = timeout;
        LineRequest request;
        request.command = std::move(command);
        // An absent list and an empty one become the same request.
        request.prefixes = std::move(prefixes).value_or(std::vector<std::string>{});
        request.preserve_input = preserve;
        request.expected_connection_id = expected;
        return request;
      },
      r.text("command"), r.optional_text_list("prefixes"), r.unsigned_integer("timeoutMs"),
      r.boolean_or("preserveInput", false), r.optional_unsigned("expectedConnectionId"));
}

// The values are matched by position: the reads at the bottom, the lambda's parameters and the
// fields of OtaBeginArgs must keep one order. Swapping the command and the slot in one of these
// places would still compile.
Result<OtaBeginArgs> decode_ota_begin(const ArgReader& a) {
  auto record = a.record("args");
  if (!record) return record.error_value();
  RecordReader r(a, "args", *record);
  return with_args(
      [](std::string command, std::string slot, uint64_t size, std::string release) -> Result<OtaBeginArgs> {
        return OtaBeginArgs{std::move(command), std::move(slot), size, std::move(release)};
      },
      r.text("beginCommand"), r.text("targetSlot"), r.unsigned_integer("imageSize"), r.text("releaseId"));
}

// Matched by position like decode_ota_begin; here the image size and the window size share a type,
// so the compiler would not notice them swapped.
Result<OtaTransferArgs> decode_ota_transfer(const ArgReader& a) {
  auto record = a.record("args");
  if (!record) return record.error_value();
  RecordReader r(a, "args", *record);
  return with_args(
      [](std::string path, uint64_t size, uint64_t window) -> Result<OtaTransferArgs> {
        return OtaTransferArgs{std::move(path), size, window};
      },
      r.text("binaryPath"), r.unsigned_integer("imageSize"), r.unsigned_integer("windowSize"));
}

// The handlers capture the state by reference, so they read its members at call time and it must
// outlive them.
void register_link_commands(Dispatcher& d, SerialCommandState& s) {
  d.add({"serial_list_ports", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) -> CommandResult {
           Json list = Json::array();
           for (const auto& entry : list_usb_ports(s.ports)) list.push_back(to_json(entry));
           return list;
         },
         serial_task_failed()});
  // Fit for the main thread because the snapshot copies the published status and takes only the
  // evidence lock.
  d.add({"serial_status", RunOn::Main, [&s](const ArgReader&, const CallContext&) -> CommandResult {
           return status_json(s.serial.status_snapshot());
         },
         JobFailure{}});
  d.add({"serial_connect", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) {
           return with_args(
               [&](const std::string& path) -> CommandResult {
                 auto connected = open_and_identify(s.serial, path);
                 if (!connected) return connected.error_value();
                 return to_json(*connected);
               },
               a.text("path"));
         },
         serial_task_failed()});
  // A task because disconnect_port waits for the port lock, which a transfer can hold for minutes.
  d.add({"serial_disconnect", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) -> CommandResult {
           s.serial.disconnect_port();
           return Json(nullptr);
         },
         serial_task_failed()});
  d.add({"serial_request", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           uint64_t timeout_ms = 0;
           auto request = decode_request(a, &timeout_ms);
           if (!request) return request.error_value();
           return reply_json(request_reply(s.serial, std::move(request).value(), timeout_ms));
         },
         serial_task_failed()});
  // Sends no command of its own: it only passes on the prefixes to wait for and the timeout.
  d.add({"serial_wait_response", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) {
           return with_args(
               [&](const std::vector<std::string>& prefixes, uint64_t timeout) {
                 return reply_json(wait_reply(s.serial, prefixes, timeout));
               },
               a.text_list("prefixes"), a.unsigned_integer("timeoutMs"));
         },
         serial_task_failed()});
}

void register_ota_commands(Dispatcher& d, SerialCommandState& s) {
  d.add({"serial_ota_begin_session", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) { return null_or_error(begin_ota_session(s.serial)); },
         serial_task_failed()});
  // Clears an atomic flag without the port lock, so it returns at once even during an exchange,
  // and repeating it does no harm.
  d.add({"serial_ota_end_session", RunOn::Main, [&s](const ArgReader&, const CallContext&) -> CommandResult {
           s.serial.end_ota_session();
           return Json(nullptr);
         },
         JobFailure{}});
  d.add({"serial_ota_begin", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto args = decode_ota_begin(a);
           if (!args) return args.error_value();
           return null_or_error(prepare_ota(s.serial, s.events, *args));
         },
         serial_task_failed()});
  d.add({"serial_ota_transfer", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto args = decode_ota_transfer(a);
           if (!args) return args.error_value();
           // The image source is put together for each call from the file system, the folder
           // images may come from and the public key. If the data folder cannot be resolved the
           // root is empty and the transfer is refused. On success the answer is the number of
           // acknowledged bytes.
           auto sent = transfer_ota_image(s.serial, s.events, *args,
                                          {s.folders.files(), images_root(s.folders), s.firmware_public_key});
           if (!sent) return sent.error_value();
           return Json(*sent);
         },
         serial_task_failed()});
  d.add({"serial_ota_end", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) -> CommandResult {
           // The answer is always a line of text or an error, unlike the abort below, which can
           // also answer null.
           auto line = finish_ota(s.serial);
           if (!line) return line.error_value();
           return Json(*line);
         },
         serial_task_failed()});
  d.add({"serial_ota_abort", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) { return reply_json(abort_ota(s.serial)); },
         serial_task_failed()});
}

}  // namespace

// The split is only for grouping; neither half relies on the other being registered first.
void register_serial_commands(Dispatcher& d, SerialCommandState& s) {
  register_link_commands(d, s);
  register_ota_commands(d, s);
}

}  // namespace qorvex
