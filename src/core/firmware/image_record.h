// What the download proved about a stored firmware image, kept in a small file beside it
// ("<image>.verified.json": {"sha256": <64 lower-case hex digits>, "signature": <standard
// base64>}) so that the OTA transfer can prove the same again on the very bytes it sends.
// A file put in the firmware folder by anything but the download has no such record.
#pragma once

#include "platform/file_system.h"
#include "base/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

struct ImageRecord {
  std::string sha256;     // the image's digest as 64 lower-case hex digits
  std::string signature;  // the signer's Ed25519 signature of the whole image, standard base64
};

std::filesystem::path image_record_path(const std::filesystem::path& image);

// Replaces the record beside `image` in one step (a reader finds the old record or the new
// one), readable and writable by the user only. Errors carry the operating-system text.
Status write_image_record(FileSystem& files, const std::filesystem::path& image, const ImageRecord& record);

// The record beside `image`; nothing when there is none, it is a link or no small regular
// file, or it does not hold the two texts. Never waits (a named pipe there is refused).
std::optional<ImageRecord> read_image_record(FileSystem& files, const std::filesystem::path& image);

// The checks of a whole image, with the texts both the download and the transfer give:
// "CHECKSUM_FAILED: Expected <expected hex>, received <computed hex>." and
// "MANIFEST_INVALID: Cloud firmware signature is invalid.". `public_key` and `signature`
// are raw bytes (32 and 64).
Status check_image_digest(std::string_view expected_hex, std::string_view computed_hex);
Status check_image_signature(std::string_view public_key, std::string_view image, std::string_view signature);

// The signer's key as its 32 raw bytes from standard base64: "MANIFEST_INVALID: signing
// key" for a key that is none, "PACKAGE_MISSING: <reason>" when the crypto library that
// checks signatures cannot be opened.
Result<std::string> image_signing_key(std::string_view base64);

// The record's proof checked on `image`, the digest first, with the signer's key as
// standard base64: "MANIFEST_INVALID: signing key" for a key that is none, the two texts
// above, and "MANIFEST_INVALID: signature" for a record whose signature does not decode
// to 64 bytes.
Status check_image_against_record(std::string_view image, const ImageRecord& record, std::string_view public_key);

}  // namespace qorvex
