/*
 * Registers the firmware download as a command that answers later. Its body decodes the arguments
 * and starts the download on a worker of the Http pool, then returns; the callback sends the
 * answer when the result is there.
 */
#include "core/firmware/firmware_commands.h"

#include "core/dispatch/with_args.h"
#include "core/firmware/firmware_download.h"
#include "base/error_codes.h"

namespace qorvex {
namespace {

Result<DownloadArgs> decode_download(const ArgReader& a) {
  auto record = a.record("args");
  if (!record) return record.error_value();
  RecordReader r(a, "args", *record);
  // Values reach the lambda by position, so both lists must keep the same order: swapping `sha256`
  // and `signature` would still compile.
  return with_args(
      [](std::string url, uint64_t size, std::string sha, std::string signature, std::string version,
         uint64_t build) -> Result<DownloadArgs> {
        return DownloadArgs{std::move(url), size, std::move(sha), std::move(signature), std::move(version), build};
      },
      r.text("url"), r.unsigned_integer("expectedSize"), r.text("sha256"), r.text("signature"), r.text("version"),
      r.unsigned_integer("build"));
}

}  // namespace

void register_firmware_commands(Dispatcher& d, FirmwareCommandState& s) {
  CommandEntry entry{"firmware_download", RunOn::Http};
  // The state and the pool are captured by reference, so both must outlive every queued call.
  entry.later = [&s, &pool = d.pool_for(RunOn::Http)](const ArgReader& a, const CallContext&, Responder respond) {
    auto args = decode_download(a);
    if (!args) return respond(args.error_value());
    if (s.http == nullptr) return respond(make_error(error_code::kNetwork, "the HTTPS client could not be set up"));
    FirmwareDownloader downloader{*s.http, s.folders, s.events, s.public_key};
    start_firmware_download(downloader, *args, pool, [respond = std::move(respond)](Result<DownloadResult> result) {
      // Both branches are wrapped because the conditional needs one common type.
      respond(result ? CommandResult(to_json(*result)) : CommandResult(result.error_value()));
    });
  };
  d.add(std::move(entry));
}

}  // namespace qorvex
