/*
 * Connects the serial, OTA and firmware download commands to the functions that carry them out. A
 * handler decodes its arguments, calls those functions with parts of the shared DeviceState, and
 * turns the outcome into JSON or an error value. The decode functions stop at the first bad field,
 * so work starts only with a complete request. Handlers hold a reference to the DeviceState, which
 * must therefore live as long as the commands can be dispatched.
 */
#include "core/commands/device_commands.h"

#include "core/commands/event_sink.h"
#include "core/firmware/firmware_download.h"
#include "core/firmware/firmware_folders.h"
#include "core/serial/line_exchange.h"
#include "core/serial/ota_session.h"
#include "core/serial/ota_transfer.h"
#include "core/serial/port_connection.h"
#include "core/serial/port_listing.h"
#include "core/serial/serial_manager.h"
#include "core/util/data_folders.h"

namespace qorvex {
namespace {

// The failure text becomes the detail of a SERIAL_TASK_FAILED error, so a failed job reaches the
// caller as an error value, just like an error that a handler returns.
JobFailure serial_task_failed() {
  return [](const std::string& text) -> CommandResult { return make_error("SERIAL_TASK_FAILED", text); };
}

// Keeps three outcomes apart: an error is passed on, a reply becomes its JSON value, and a success
// without a reply becomes null. Callers must not read null as a failure.
CommandResult reply_json(const Result<Reply>& reply) {
  if (!reply) return reply.error_value();
  return reply->has_value() ? Json(**reply) : Json(nullptr);
}

// For operations whose success carries no data: null means done, and everything else is the error.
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

Json status_json(const SerialStatus& status) {
  Json out = Json::object();
  out["connected"] = status.connected;
  // The member is present even without a path, as null, so a reader of the object need not test
  // whether it exists.
  out["path"] = status.path ? Json(*status.path) : Json(nullptr);
  out["connectionId"] = status.connection_id;
  out["otaActive"] = status.ota_active;
  out["evidence"] = status.evidence;
  return out;
}

// The timeout leaves through timeout_ms because request_reply takes it separately from the
// LineRequest. It is written only after every field has been read, so a failed decode leaves the
// caller's variable as it was.
Result<LineRequest> decode_request(const ArgReader& a, uint64_t* timeout_ms) {
  auto record = a.record("args");
  if (!record) return record.error_value();
  RecordReader r(a, "args", *record);
  auto command = r.text("command");
  if (!command) return command.error_value();
  auto prefixes = r.optional_text_list("prefixes");
  if (!prefixes) return prefixes.error_value();
  auto timeout = r.unsigned_integer("timeoutMs");
  if (!timeout) return timeout.error_value();
  auto preserve = r.boolean_or("preserveInput", false);
  if (!preserve) return preserve.error_value();
  auto expected = r.optional_unsigned("expectedConnectionId");
  if (!expected) return expected.error_value();
  *timeout_ms = *timeout;
  LineRequest request;
  request.command = std::move(command).value();
  // An absent list and an empty list both arrive as an empty vector, so the code behind
  // LineRequest cannot tell them apart.
  request.prefixes = std::move(prefixes).value().value_or(std::vector<std::string>{});
  request.preserve_input = *preserve;
  request.expected_connection_id = *expected;
  return request;
}

Result<OtaBeginArgs> decode_ota_begin(const ArgReader& a) {
  auto record = a.record("args");
  if (!record) return record.error_value();
  RecordReader r(a, "args", *record);
  auto command = r.text("beginCommand");
  if (!command) return command.error_value();
  auto slot = r.text("targetSlot");
  if (!slot) return slot.error_value();
  auto size = r.unsigned_integer("imageSize");
  if (!size) return size.error_value();
  auto release = r.text("releaseId");
  if (!release) return release.error_value();
  // The values are placed by position, so their order must follow the members of OtaBeginArgs.
  // Three of the four are read as text, and swapping two of those could go unnoticed by the
  // compiler.
  return OtaBeginArgs{*command, *slot, *size, *release};
}

Result<OtaTransferArgs> decode_ota_transfer(const ArgReader& a) {
  auto record = a.record("args");
  if (!record) return record.error_value();
  RecordReader r(a, "args", *record);
  auto path = r.text("binaryPath");
  if (!path) return path.error_value();
  // The image size is sent again with this request; nothing is carried over here from the
  // arguments of serial_ota_begin.
  auto size = r.unsigned_integer("imageSize");
  if (!size) return size.error_value();
  auto window = r.unsigned_integer("windowSize");
  if (!window) return window.error_value();
  return OtaTransferArgs{*path, *size, *window};
}

// The fields are read in a fixed order and the first failure wins: if both url and sha256 are
// unusable, the caller gets the error for url and learns of the other only on the next try.
Result<DownloadArgs> decode_download(const ArgReader& a) {
  auto record = a.record("args");
  if (!record) return record.error_value();
  RecordReader r(a, "args", *record);
  auto url = r.text("url");
  if (!url) return url.error_value();
  auto size = r.unsigned_integer("expectedSize");
  if (!size) return size.error_value();
  auto sha = r.text("sha256");
  if (!sha) return sha.error_value();
  auto signature = r.text("signature");
  if (!signature) return signature.error_value();
  auto version = r.text("version");
  if (!version) return version.error_value();
  auto build = r.unsigned_integer("build");
  if (!build) return build.error_value();
  return DownloadArgs{*url, *size, *sha, *signature, *version, *build};
}

void register_link_commands(Dispatcher& d, DeviceState& s) {
  d.add({"serial_list_ports", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) -> CommandResult {
           // Starting from an explicit array makes the answer an empty list, not null, when there
           // are no ports.
           Json list = Json::array();
           for (const auto& entry : list_usb_ports(s.ports)) list.push_back(to_json(entry));
           return list;
         },
         serial_task_failed()});
  d.add({"serial_status", RunOn::Main, [&s](const ArgReader&, const CallContext&) -> CommandResult {
           return status_json(s.serial.status_snapshot());
         },
         JobFailure{}});
  d.add({"serial_connect", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto path = a.text("path");
           if (!path) return path.error_value();
           auto connected = open_and_identify(s.serial, *path);
           if (!connected) return connected.error_value();
           return to_json(*connected);
         },
         serial_task_failed()});
  d.add({"serial_disconnect", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) -> CommandResult {
           s.serial.disconnect_port();
           return Json(nullptr);
         },
         serial_task_failed()});
  d.add({"serial_request", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           // The 0 never serves as a timeout: a successful decode overwrites it, and a failed one
           // returns before request_reply is reached.
           uint64_t timeout_ms = 0;
           auto request = decode_request(a, &timeout_ms);
           if (!request) return request.error_value();
           return reply_json(request_reply(s.serial, std::move(request).value(), timeout_ms));
         },
         serial_task_failed()});
  d.add({"serial_wait_response", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           // Here the values are arguments of the command itself, not fields of an "args" record
           // as in serial_request. The prefix list is also read with text_list in place of the
           // optional form used there.
           auto prefixes = a.text_list("prefixes");
           if (!prefixes) return prefixes.error_value();
           auto timeout = a.unsigned_integer("timeoutMs");
           if (!timeout) return timeout.error_value();
           return reply_json(wait_reply(s.serial, *prefixes, *timeout));
         },
         serial_task_failed()});
}

void register_ota_commands(Dispatcher& d, DeviceState& s) {
  d.add({"serial_ota_begin_session", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) { return null_or_error(begin_ota_session(s.serial)); },
         serial_task_failed()});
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
           // The image folder is resolved anew for each transfer, so one failed resolution does
           // not affect later calls. The public key is the same one that firmware_download passes
           // to its downloader.
           auto sent = transfer_ota_image(s.serial, s.events, *args, {images_root(s.folders), s.firmware_public_key});
           if (!sent) return sent.error_value();
           return Json(*sent);
         },
         serial_task_failed()});
  d.add({"serial_ota_end", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) -> CommandResult {
           auto line = finish_ota(s.serial);
           if (!line) return line.error_value();
           return Json(*line);
         },
         serial_task_failed()});
  // Uses reply_json because an abort can succeed without a reply, which gives null. serial_ota_end
  // has no such case: it answers with a value or an error.
  d.add({"serial_ota_abort", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) { return reply_json(abort_ota(s.serial)); },
         serial_task_failed()});
}

}  // namespace

// The serial and OTA groups have their own functions; the download is added here because it needs
// the HTTP client and not the serial manager.
void register_device_commands(Dispatcher& d, DeviceState& s) {
  register_link_commands(d, s);
  register_ota_commands(d, s);
  d.add({"firmware_download", RunOn::Task, [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           auto args = decode_download(a);
           if (!args) return args.error_value();
           // The client may be absent. Testing for it on each call, and not at registration, keeps
           // the command known to the dispatcher, which then answers with a NETWORK error. The
           // arguments are decoded first, so a malformed call gets its argument error even when
           // there is no client.
           if (s.http == nullptr) return make_error("NETWORK", "the HTTPS client could not be set up");
           FirmwareDownloader downloader{*s.http, s.folders, s.events, s.firmware_public_key};
           auto result = download_firmware(downloader, *args);
           if (!result) return result.error_value();
           return to_json(*result);
         },
         JobFailure{}});
}

}  // namespace qorvex
