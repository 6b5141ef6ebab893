#include "core/firmware/firmware_download.h"

#include "core/crypto/digest.h"
#include "core/crypto/random_uuid.h"
#include "core/firmware/firmware_folders.h"
#include "core/firmware/image_record.h"
#include "core/firmware/signing_key.h"
#include "core/http/https_url.h"
#include "platform/files.h"
#include "base/base64.h"
#include "base/error_codes.h"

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

// One download from its checks to its stored image. The request's callbacks stream into
// it, on the client's transfer thread; it must outlive the request.
class FirmwareDownload {
 public:
  // The checks before any network or file access, in order, then the partial file, which
  // stays locked while the download lives and is deleted when it ends.
  static Result<std::unique_ptr<FirmwareDownload>> prepare(FirmwareDownloader& d, const DownloadArgs& args);

  HttpRequestSpec request();
  // Verifies what came and stores it.
  Result<DownloadResult> finish(Result<HttpResponse> response);

 private:
  FirmwareDownload(FirmwareDownloader& d, const DownloadArgs& args) : d_(d), args_(args) {}
  bool take_head(const HttpResponseHead& head);
  bool take_chunk(std::string_view chunk);

  FirmwareDownloader d_;
  DownloadArgs args_;
  HttpsUrl url_;
  std::string expected_digest_;
  std::string key_;
  std::string signature_;
  fs::path partial_;
  // Held until the download ends, and then through the guard's removal, so that the
  // clean-up at start (remove_abandoned_firmware_files) in this or another process leaves
  // the partial file alone.
  std::unique_ptr<FileLock> held_;
  std::optional<PartialFileGuard> guard_;
  // The streamed state: the partial file, the digest and the image.
  std::unique_ptr<FileWriter> file_;
  std::optional<Sha256Digester> digest_;  // of the body since its head
  std::string image_;
  uint64_t received_ = 0;
  std::chrono::steady_clock::time_point last_event_;
  std::optional<Error> failure_;  // our own reason for stopping the transfer
};

Result<std::unique_ptr<FirmwareDownload>> FirmwareDownload::prepare(FirmwareDownloader& d, const DownloadArgs& args) {
  std::unique_ptr<FirmwareDownload> download(new FirmwareDownload(d, args));
  auto url = parse_https_url(args.url);
  if (!url) return url.error_value();
  download->url_ = std::move(*url);
  if (args.expected_size < 1 || args.expected_size > kMaxFirmwareBytes)
    return make_error(error_code::kManifestInvalid, "image size");
  auto expected_digest = lower_sha256_text(args.sha256);
  if (!expected_digest) return make_error(error_code::kManifestInvalid, "sha256");
  download->expected_digest_ = std::move(*expected_digest);
  if (!check_name(args.version, 32)) return make_error(error_code::kManifestInvalid, "version");
  auto key = image_signing_key(d.public_key);
  if (!key) return key.error_value();
  download->key_ = std::move(*key);
  auto signature = base64_decode_strict(args.signature);
  if (!signature || signature->size() != 64) return make_error(error_code::kManifestInvalid, "signature");
  download->signature_ = std::move(*signature);

  FileSystem& files = d.folders.files();
  auto local = d.folders.ensure_app_local_data_dir();
  if (!local) return local.error_value();
  const fs::path partial_dir = firmware_partial_dir(*local);
  if (auto made = files.create_folder(partial_dir, kPrivateFolderMode); !made)
    return package_io_error(made.error_value());
  auto uuid = random_uuid_v4();
  if (!uuid) return make_error(error_code::kPackageMissing, uuid.error());
  download->partial_ = partial_dir / firmware_partial_name(*uuid);
  bool busy = false;
  auto held = files.try_lock(download->partial_, &busy);
  if (!held) return package_io_error(held.error_value());
  if (*held == nullptr) return make_error(error_code::kPackageMissing, "the partial file is in use");
  download->held_ = std::move(*held);
  download->guard_.emplace(files, download->partial_);
  return download;
}

HttpRequestSpec FirmwareDownload::request() {
  HttpRequestSpec request;
  request.method = "GET";
  request.url = url_;
  request.total_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kFirmwareRequestTimeout);
  request.on_head = [this](const HttpResponseHead& head) { return take_head(head); };
  request.on_body = [this](std::string_view chunk) { return take_chunk(chunk); };
  return request;
}

bool FirmwareDownload::take_head(const HttpResponseHead& head) {
  if (head.status < 200 || head.status > 299) {
    failure_ = make_error(error_code::kPackageMissing, "HTTP " + std::to_string(head.status));
    return false;
  }
  auto opened = d_.folders.files().open_for_writing(partial_);
  if (!opened) {
    failure_ = package_io_error(opened.error_value());
    return false;
  }
  file_ = std::move(opened).value();
  digest_.emplace();
  image_.reserve(args_.expected_size);
  last_event_ = d_.now() - std::chrono::seconds(1);  // the first chunk always reports
  return true;
}

bool FirmwareDownload::take_chunk(std::string_view chunk) {
  received_ += chunk.size();
  if (received_ > args_.expected_size) {
    failure_ = make_error(error_code::kChecksumFailed,
                          "Expected " + std::to_string(args_.expected_size) + " bytes, received more.");
    return false;
  }
  digest_->add(chunk);
  image_.append(chunk);
  if (auto written = file_->write(chunk); !written) {
    failure_ = package_io_error(written.error_value());
    return false;
  }
  const auto now = d_.now();
  if (now - last_event_ >= kDownloadProgressInterval) {
    emit_progress(d_.events, received_, args_.expected_size);
    last_event_ = now;
  }
  return true;
}

Result<DownloadResult> FirmwareDownload::finish(Result<HttpResponse> response) {
  if (failure_) return *failure_;
  if (!response) return response.error_value();
  if (!file_) return make_error(error_code::kPackageMissing, "the response had no body");  // take_head never ran

  if (auto flushed = file_->finish(); !flushed) return package_io_error(flushed.error_value());
  file_.reset();

  emit_progress(d_.events, received_, args_.expected_size);
  d_.events.emit_event("firmware://verifying", Json(nullptr));

  if (received_ != args_.expected_size) {
    return make_error(error_code::kChecksumFailed, "Expected " + std::to_string(args_.expected_size) +
                                                   " bytes, received " + std::to_string(received_) + ".");
  }
  const std::string digest = digest_->finish_hex();
  if (auto digest_ok = check_image_digest(expected_digest_, digest); !digest_ok) return digest_ok.error_value();
  if (auto signed_ok = check_image_signature(key_, image_, signature_); !signed_ok) return signed_ok.error_value();

  FileSystem& files = d_.folders.files();
  auto local = d_.folders.ensure_app_local_data_dir();
  if (!local) return local.error_value();
  const fs::path image_dir = firmware_image_dir(*local, args_.version, args_.build);
  if (auto made = files.create_folder(image_dir, kPrivateFolderMode); !made)
    return package_io_error(made.error_value());
  const fs::path target = image_dir / firmware_image_name(args_.version, args_.build);
  // What goes in place are the bytes just verified, not the partial file, which anything
  // could have changed on the disk since. The record lets the transfer prove them again.
  if (auto stored = store_image(files, target, image_); !stored) return stored.error_value();
  if (auto recorded = write_image_record(files, target, {digest, base64_encode(signature_)}); !recorded)
    return make_error(error_code::kPackageMissing, recorded.error());
  return DownloadResult{target.string(), received_};
}

}  // namespace

Result<DownloadResult> download_firmware(FirmwareDownloader& d, const DownloadArgs& args) {
  auto download = FirmwareDownload::prepare(d, args);
  if (!download) return download.error_value();
  return (*download)->finish(d.http.perform((*download)->request()));
}

void start_firmware_download(FirmwareDownloader& d, const DownloadArgs& args, TaskPool& finish_on,
                             std::function<void(Result<DownloadResult>)> done) {
  auto prepared = FirmwareDownload::prepare(d, args);
  if (!prepared) {
    done(prepared.error_value());
    return;
  }
  std::shared_ptr<FirmwareDownload> download = std::move(*prepared);
  HttpRequestSpec request = download->request();
  d.http.start(std::move(request), [download, &finish_on, done = std::move(done)](Result<HttpResponse> response) mutable {
    finish_on.post([download = std::move(download), response = std::move(response), done = std::move(done)]() mutable {
      auto result = download->finish(std::move(response));
      // The partial file goes before the answer, so whoever reads the answer finds it gone.
      download.reset();
      done(std::move(result));
    });
  });
}

Json to_json(const DownloadResult& result) {
  Json out = Json::object();
  out["path"] = result.path;
  out["size"] = result.size;
  return out;
}

}  // namespace qorvex
