/*
 * Turns a requested path into image bytes through a chain of checks that ends at the first
 * failure. Path and root are both resolved before being compared, the file is read once under a
 * size limit, and the bytes already in memory, not the file, are then checked against the record
 * looked up by the same resolved path.
 */
#include "core/firmware/stored_image.h"

#include "core/firmware/image_record.h"
#include "base/error_codes.h"

#include <algorithm>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// Compared by whole components, so ".../Firmware/board-old" is not inside ".../Firmware/board".
bool lies_below(const fs::path& path, const fs::path& root) {
  if (root.empty() || !root.is_absolute()) return false;
  // With root /d/fw, the path /d/fw/a.bin stops at the root's end with "a.bin" left over and
  // passes; /d/fw has nothing left, and /d/fw/ leaves an empty component, so both are refused.
  auto [in_root, in_path] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return in_root == root.end() && in_path != path.end() && !in_path->empty();
}

}  // namespace

Result<std::string> read_verified_image(const ImageSource& source, std::string_view path, uint64_t image_size) {
  if (path.empty()) return make_error(error_code::kPackageMissing);
  const auto real = source.files.real_path(fs::path(path));
  const auto root = source.files.real_path(source.images_root);
  if (!real || !root || !lies_below(*real, *root))
    return make_error(error_code::kPackageMissing, "the image is not in the program's firmware folder");

  // The resolved path holds no links but a last one put there since, which the read
  // refuses.
  FileRead image = source.files.read_file(*real, image_size, /*follow_links=*/false);
  if (image.outcome == FileRead::Outcome::kTooLarge)
    return make_error(error_code::kChecksumFailed, "Expected " + std::to_string(image_size) + " bytes, the file holds more.");
  if (!image.ok()) return make_error(error_code::kPackageMissing);

  const auto record = read_image_record(source.files, *real);
  if (!record) return make_error(error_code::kChecksumFailed, "The image has no verification record.");
  if (auto proven = check_image_against_record(image.bytes, *record, source.public_key); !proven)
    return proven.error_value();
  // A member of a local is not moved implicitly, so without the move the whole image would be
  // copied.
  return std::move(image.bytes);
}

}  // namespace qorvex
