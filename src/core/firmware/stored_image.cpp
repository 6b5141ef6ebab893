#include "core/firmware/stored_image.h"

#include "core/firmware/image_files.h"
#include "core/firmware/image_record.h"
#include "base/error_codes.h"

#include <algorithm>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// Compared by whole components, so ".../Firmware/board-old" is not inside ".../Firmware/board".
bool lies_below(const fs::path& path, const fs::path& root) {
  if (root.empty() || !root.is_absolute()) return false;
  auto [in_root, in_path] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return in_root == root.end() && in_path != path.end() && !in_path->empty();
}

// The real path of what exists, the rest normalised by its words; empty on failure.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::path() : real;
}

}  // namespace

Result<std::string> read_verified_image(const ImageSource& source, std::string_view path, uint64_t image_size) {
  if (path.empty()) return make_error(error_code::kPackageMissing);
  const fs::path real = resolved(fs::path(path));
  if (real.empty() || !lies_below(real, resolved(source.images_root)))
    return make_error(error_code::kPackageMissing, "the image is not in the program's firmware folder");

  // The resolved path holds no links but a last one put there since, which the read
  // refuses. One byte past the announced size tells a longer file without reading it all.
  auto image = read_regular_file_start(real, static_cast<std::size_t>(image_size) + 1);
  if (!image) return make_error(error_code::kPackageMissing);
  if (image->size() > image_size)
    return make_error(error_code::kChecksumFailed,
                      "Expected " + std::to_string(image_size) + " bytes, the file holds more.");

  const auto record = read_image_record(real);
  if (!record) return make_error(error_code::kChecksumFailed, "The image has no verification record.");
  if (auto proven = check_image_against_record(*image, *record, source.public_key); !proven)
    return proven.error_value();
  return std::move(*image);
}

}  // namespace qorvex
