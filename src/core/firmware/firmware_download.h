// Fetching one firmware image, proving it is the image the release describes and that
// the firmware signer signed it, and storing it where the OTA transfer reads it.
#pragma once

#include "core/dispatch/event_sink.h"
#include "core/dispatch/task_pool.h"
#include "core/http/http_client.h"
#include "core/folders/data_folders.h"
#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qorvex {

struct DownloadArgs {
  std::string url;            // https only
  uint64_t expected_size = 0; // exact image length, 1 to 3 MiB
  std::string sha256;         // 64 hex digits, either case
  std::string signature;      // Ed25519 signature of the image, standard base64
  std::string version;        // a name of 1 to 32 characters (a folder and file name part)
  uint64_t build = 0;
};

struct DownloadResult {
  std::string path;  // the stored image
  uint64_t size = 0;
};

inline constexpr uint64_t kMaxFirmwareBytes = 3145728;
inline constexpr std::chrono::seconds kFirmwareRequestTimeout{120};
inline constexpr std::chrono::milliseconds kDownloadProgressInterval{120};

// What a download works with. `folders` also gives the file system the partial file,
// the image and its record are written on; `public_key` is the signer's key as base64
// (the build's firmware_signing_key() in the program); `now` paces the progress events.
struct FirmwareDownloader {
  HttpClient& http;
  DataFolders& folders;
  EventSink& events;
  std::string public_key;
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// Body of `firmware_download`. Checks before any network or file access, in order:
// "INVALID_URL" / "INSECURE_URL", "MANIFEST_INVALID: image size", "MANIFEST_INVALID: sha256",
// "MANIFEST_INVALID: version", "MANIFEST_INVALID: signing key",
// "MANIFEST_INVALID: signature". Then one GET (120 s for the whole exchange) streamed into
// "FirmwareDownloads/<uuid>.part", the digest and memory, with "firmware://download"
// {received, total} at most every 120 ms (the first chunk's and a final one always), then
// "firmware://verifying" null and the checks of the whole image:
// "CHECKSUM_FAILED: Expected <n> bytes, received more." (at the chunk that passes the
// size), "CHECKSUM_FAILED: Expected <n> bytes, received <m>.",
// "CHECKSUM_FAILED: Expected <hex>, received <hex>.",
// "MANIFEST_INVALID: Cloud firmware signature is invalid.". Other failures:
// the folder resolver's text, "PACKAGE_MISSING: HTTP <status>", "PACKAGE_MISSING: <system
// text>", the network error texts. No partial file outlives the call; it stays locked while
// the call runs, so the clean-up at start (remove_abandoned_firmware_files) passes it by. The verified bytes,
// as held in memory, replace any earlier image of the same version and build by an atomic
// rename (the earlier one stays whole when storing the new one fails), and then the record
// of their digest and signature beside them (image_record.h), which the OTA transfer
// proves again before it sends a byte.
Result<DownloadResult> download_firmware(FirmwareDownloader& downloader, const DownloadArgs& args);

// The same without waiting: the checks and the partial file first (a refusal is answered
// at once, on the calling thread), then the request runs on the client's transfer thread,
// then a job on `finish_on` verifies and stores the image and answers `done`. The
// downloader's members must outlive the download.
void start_firmware_download(FirmwareDownloader& downloader, const DownloadArgs& args, TaskPool& finish_on,
                             std::function<void(Result<DownloadResult>)> done);

Json to_json(const DownloadResult& result);

}  // namespace qorvex
