/*
 * Keeps the proof of a stored image beside it and checks images against it. The download writes
 * the record after the image; a later check reads it back and passes it to
 * check_image_against_record, which runs the same digest and signature tests the download ran. The
 * record itself is not taken on faith: its signature must verify under the signer's key.
 */
#include "core/firmware/image_record.h"

#include "core/crypto/digest.h"
#include "core/firmware/signing_key.h"
#include "base/base64.h"
#include "base/error_codes.h"
#include "base/libcrypto.h"

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// A record is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxRecordBytes = 4096;

}  // namespace

fs::path image_record_path(const fs::path& image) {
  fs::path record = image;
  // Appends to the file name, so x.bin becomes x.bin.verified.json; the / operator would make a
  // path below the image instead.
  record += ".verified.json";
  return record;
}

Status write_image_record(FileSystem& files, const fs::path& image, const ImageRecord& record) {
  Json out = Json::object();
  out["sha256"] = record.sha256;
  out["signature"] = record.signature;
  return files.write_atomically(image_record_path(image), out.dump());
}

std::optional<ImageRecord> read_image_record(FileSystem& files, const fs::path& image) {
  const FileRead text = files.read_file(image_record_path(image), kMaxRecordBytes, /*follow_links=*/false);
  if (!text.ok()) return std::nullopt;
  // With exceptions off, malformed text gives a discarded value, which is no object and so fails
  // the next test.
  const Json parsed = Json::parse(text.bytes, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto sha256 = parsed.find("sha256");
  const auto signature = parsed.find("signature");
  if (sha256 == parsed.end() || !sha256->is_string() || signature == parsed.end() || !signature->is_string())
    return std::nullopt;
  return ImageRecord{sha256->get<std::string>(), signature->get<std::string>()};
}

Status check_image_digest(std::string_view expected_hex, std::string_view computed_hex) {
  // An exact text comparison: the same digest in another letter case would not match.
  if (computed_hex == expected_hex) return ok_status();
  return make_error(error_code::kChecksumFailed,
                    "Expected " + std::string(expected_hex) + ", received " + std::string(computed_hex) + ".");
}

Status check_image_signature(std::string_view public_key, std::string_view image, std::string_view signature) {
  if (ed25519_verify(public_key, image, signature)) return ok_status();
  return make_error(error_code::kManifestInvalid, "Cloud firmware signature is invalid.");
}

Result<std::string> image_signing_key(std::string_view base64) {
  // Comes first because the curve test inside decode_signing_key needs the library, and its
  // absence should not be reported as a bad key.
  if (auto crypto = load_libcrypto(); !crypto) return make_error(error_code::kPackageMissing, crypto.error());
  auto key = decode_signing_key(base64);
  if (!key) return make_error(error_code::kManifestInvalid, "signing key");
  return key;
}

Status check_image_against_record(std::string_view image, const ImageRecord& record, std::string_view public_key) {
  auto key = image_signing_key(public_key);
  if (!key) return key.error_value();
  auto signature = base64_decode_strict(record.signature);
  if (!signature || signature->size() != 64) return make_error(error_code::kManifestInvalid, "signature");
  // A digest rewritten to suit a changed image passes here; the signature check below is what
  // refuses it.
  if (auto digest = check_image_digest(record.sha256, sha256_hex(image)); !digest) return digest;
  return check_image_signature(*key, image, *signature);
}

}  // namespace qorvex
