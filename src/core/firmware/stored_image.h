// Opening a stored firmware image for the OTA transfer. The transfer's path comes from the
// front end; only a regular file below the program's own firmware folder may go to the
// device, so no other file of the user's can be streamed out over the serial line.
#pragma once

#include "base/result.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace qorvex {

struct StoredImageCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using StoredImageFile = std::unique_ptr<std::FILE, StoredImageCloser>;

// Opens `path` for reading when, with every symbolic link and ".." resolved, it lies
// strictly below `images_root` (resolved the same way; firmware_images_root() in the
// program). Errors: "PACKAGE_MISSING: the image is not in the program's firmware folder"
// for a path elsewhere, whether or not anything is there; "PACKAGE_MISSING" when nothing
// readable is there or it is no regular file (a folder, a named pipe, ...). Opening never
// waits, also not on a named pipe.
Result<StoredImageFile> open_stored_image(const std::filesystem::path& images_root, std::string_view path);

}  // namespace qorvex
