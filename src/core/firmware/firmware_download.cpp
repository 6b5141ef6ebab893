#include "core/firmware/firmware_download.h"

#include "core/crypto/digest.h"
#include "core/crypto/openssl_handles.h"
#include "core/crypto/random_uuid.h"
#include "core/firmware/firmware_folders.h"
#include "core/firmware/image_record.h"
#include "core/firmware/signing_key.h"
#include "core/http/https_url.h"
#include "platform/files.h"
#include "base/base64.h"
#include "base/error_codes.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

Error package_io_error(const Error& error) { return make_error(error_code::kPackageMissing, error.text); }

std::optional<std::string> lower_sha256_text(const std::string& text) {
  if (text.size() != 64) return std::nullopt;
  std::string lower;
  for (char c : text) {
    char l = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return std::nullopt;
    lower += l;
  }
  return lower;
}

// Deletes the partial file however the call ends; errors (absence included) are ignored.
class PartialFileGuard {
 public:
  PartialFileGuard(FileSystem& files, fs::path path) : files_(files), path_(std::move(path)) {}
  ~PartialFileGuard() { static_cast<void>(files_.remove_file(path_)); }
  PartialFileGuard(const PartialFileGuard&) = delete;
  PartialFileGuard& operator=(const PartialFileGuard&) = delete;

 private:
  FileSystem& files_;
  fs::path path_;
};

// Replaces any earlier image in one step: a reader, or a crash, finds the old image or the
// new one, never none and never a part.
Status store_image(FileSystem& files, const fs::path& target, std::string_view image) {
  if (auto stored = files.write_atomically(target, image); !stored) return make_error(error_code::kPackageMissing, stored.error());
  return ok_status();
}

void emit_progress(EventSink& events, uint64_t received, uint64_t total) {
  Json payload = Json::object();
  payload["received"] = received;
  payload["total"] = total;
  events.emit_event("firmware://download", payload);
}

// The streamed state of one download: the partial file, the digest and the image.
struct Stream {
  std::unique_ptr<FileWriter> file;
  openssl::MdCtx digest;
  std::string image;
  uint64_t received = 0;
  std::chrono::steady_clock::time_point last_event;
  std::optional<Error> failure;  // our own reason for stopping the transfer
};

}  // namespace

Result<DownloadResult> download_firmware(FirmwareDownloader& d, const DownloadArgs& args) {
  auto url = parse_https_url(args.url);
  if (!url) return url.error_value();
  if (args.expected_size < 1 || args.expected_size > kMaxFirmwareBytes)
    return make_error(error_code::kManifestInvalid, "image size");
  auto expected_digest = lower_sha256_text(args.sha256);
  if (!expected_digest) return make_error(error_code::kManifestInvalid, "sha256");
  if (!check_name(args.version, 32)) return make_error(error_code::kManifestInvalid, "version");
  auto key = decode_signing_key(d.public_key);
  if (!key) return make_error(error_code::kManifestInvalid, "signing key");
  auto signature = base64_decode_strict(args.signature);
  if (!signature || signature->size() != 64) return make_error(error_code::kManifestInvalid, "signature");

  FileSystem& files = d.folders.files();
  auto local = d.folders.ensure_app_local_data_dir();
  if (!local) return local.error_value();
  const fs::path partial_dir = firmware_partial_dir(*local);
  if (auto made = files.create_folder(partial_dir, kPrivateFolderMode); !made)
    return package_io_error(made.error_value());
  auto uuid = random_uuid_v4();
  if (!uuid) return make_error(error_code::kPackageMissing, uuid.error());
  const fs::path partial = partial_dir / firmware_partial_name(*uuid);
  // Held until the call ends, and then by the guard's removal, so that the clean-up at
  // start (remove_abandoned_firmware_files) in this or another process leaves it alone.
  bool busy = false;
  auto held = files.try_lock(partial, &busy);
  if (!held) return package_io_error(held.error_value());
  if (*held == nullptr) return make_error(error_code::kPackageMissing, "the partial file is in use");
  PartialFileGuard guard(files, partial);

  Stream s;
  HttpRequestSpec request;
  request.method = "GET";
  request.url = *url;
  request.total_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kFirmwareRequestTimeout);
  request.on_head = [&](const HttpResponseHead& head) {
    if (head.status < 200 || head.status > 299) {
      s.failure = make_error(error_code::kPackageMissing, "HTTP " + std::to_string(head.status));
      return false;
    }
    auto opened = files.open_for_writing(partial);
    if (!opened) {
      s.failure = package_io_error(opened.error_value());
      return false;
    }
    s.file = std::move(opened).value();
    s.digest.reset(EVP_MD_CTX_new());
    if (!s.digest || EVP_DigestInit_ex(s.digest.get(), EVP_sha256(), nullptr) != 1) {
      s.failure = make_error(error_code::kPackageMissing, "SHA-256 is unavailable");
      return false;
    }
    s.image.reserve(args.expected_size);
    s.last_event = d.now() - std::chrono::seconds(1);  // the first chunk always reports
    return true;
  };
  request.on_body = [&](std::string_view chunk) {
    s.received += chunk.size();
    if (s.received > args.expected_size) {
      s.failure = make_error(error_code::kChecksumFailed,
                             "Expected " + std::to_string(args.expected_size) + " bytes, received more.");
      return false;
    }
    EVP_DigestUpdate(s.digest.get(), chunk.data(), chunk.size());
    s.image.append(chunk);
    if (auto written = s.file->write(chunk); !written) {
      s.failure = package_io_error(written.error_value());
      return false;
    }
    const auto now = d.now();
    if (now - s.last_event >= kDownloadProgressInterval) {
      emit_progress(d.events, s.received, args.expected_size);
      s.last_event = now;
    }
    return true;
  };

  auto response = d.http.perform(request);
  if (s.failure) return *s.failure;
  if (!response) return response.error_value();
  if (!s.file) return make_error(error_code::kPackageMissing, "the response had no body");  // on_head never ran

  if (auto flushed = s.file->finish(); !flushed) return package_io_error(flushed.error_value());
  s.file.reset();

  emit_progress(d.events, s.received, args.expected_size);
  d.events.emit_event("firmware://verifying", Json(nullptr));

  if (s.received != args.expected_size) {
    return make_error(error_code::kChecksumFailed, "Expected " + std::to_string(args.expected_size) +
                                                   " bytes, received " + std::to_string(s.received) + ".");
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  EVP_DigestFinal_ex(s.digest.get(), md, &md_len);
  const std::string digest = lower_hex(md, md_len);
  if (auto digest_ok = check_image_digest(*expected_digest, digest); !digest_ok) return digest_ok.error_value();
  if (auto signed_ok = check_image_signature(*key, s.image, *signature); !signed_ok) return signed_ok.error_value();

  local = d.folders.ensure_app_local_data_dir();
  if (!local) return local.error_value();
  const fs::path image_dir = firmware_image_dir(*local, args.version, args.build);
  if (auto made = files.create_folder(image_dir, kPrivateFolderMode); !made)
    return package_io_error(made.error_value());
  const fs::path target = image_dir / firmware_image_name(args.version, args.build);
  // What goes in place are the bytes just verified, not the partial file, which anything
  // could have changed on the disk since. The record lets the transfer prove them again.
  if (auto stored = store_image(files, target, s.image); !stored) return stored.error_value();
  if (auto recorded = write_image_record(files, target, {digest, base64_encode(*signature)}); !recorded)
    return make_error(error_code::kPackageMissing, recorded.error());
  return DownloadResult{target.string(), s.received};
}

Json to_json(const DownloadResult& result) {
  Json out = Json::object();
  out["path"] = result.path;
  out["size"] = result.size;
  return out;
}

}  // namespace qorvex
