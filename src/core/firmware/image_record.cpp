#include "core/firmware/image_record.h"

#include "core/crypto/digest.h"
#include "core/firmware/signing_key.h"
#include "core/util/base64.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// A record is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxRecordBytes = 4096;

// The whole of a small regular file, or nothing. Opening never follows a last link and
// never waits on a named pipe.
std::optional<std::string> read_small_regular_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<uint64_t>(info.st_size) <= kMaxRecordBytes) {
    std::string bytes(kMaxRecordBytes + 1, '\0');
    std::size_t got = 0;
    for (;;) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      got += static_cast<std::size_t>(n);
      if (n == 0 || got == bytes.size()) {
        if (got <= kMaxRecordBytes) content = bytes.substr(0, got);
        break;
      }
    }
  }
  ::close(fd);
  return content;
}

}  // namespace

fs::path image_record_path(const fs::path& image) {
  fs::path record = image;
  record += ".verified.json";
  return record;
}

Status write_image_record(const fs::path& image, const ImageRecord& record, FileSystemHooks& hooks) {
  Json out = Json::object();
  out["sha256"] = record.sha256;
  out["signature"] = record.signature;
  return atomic_write(image_record_path(image), out.dump(), hooks, fs::perms::owner_read | fs::perms::owner_write);
}

std::optional<ImageRecord> read_image_record(const fs::path& image) {
  auto text = read_small_regular_file(image_record_path(image));
  if (!text) return std::nullopt;
  const Json parsed = Json::parse(*text, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto sha256 = parsed.find("sha256");
  const auto signature = parsed.find("signature");
  if (sha256 == parsed.end() || !sha256->is_string() || signature == parsed.end() || !signature->is_string())
    return std::nullopt;
  return ImageRecord{sha256->get<std::string>(), signature->get<std::string>()};
}

Status check_image_digest(std::string_view expected_hex, std::string_view computed_hex) {
  if (computed_hex == expected_hex) return ok_status();
  return make_error("CHECKSUM_FAILED",
                    "Expected " + std::string(expected_hex) + ", received " + std::string(computed_hex) + ".");
}

Status check_image_signature(std::string_view public_key, std::string_view image, std::string_view signature) {
  if (ed25519_verify(public_key, image, signature)) return ok_status();
  return make_error("MANIFEST_INVALID", "Cloud firmware signature is invalid.");
}

Status check_image_against_record(std::string_view image, const ImageRecord& record, std::string_view public_key) {
  auto key = decode_signing_key(public_key);
  if (!key) return make_error("MANIFEST_INVALID", "signing key");
  auto signature = base64_decode_strict(record.signature);
  if (!signature || signature->size() != 64) return make_error("MANIFEST_INVALID", "signature");
  if (auto digest = check_image_digest(record.sha256, sha256_hex(image)); !digest) return digest;
  return check_image_signature(*key, image, *signature);
}

}  // namespace qorvex
