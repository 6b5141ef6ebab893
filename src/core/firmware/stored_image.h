// Reading a stored firmware image for the OTA transfer. The transfer's path comes from the
// front end; only a regular file below the program's own firmware folder may go to the
// device, so no other file of the user's can be streamed out over the serial line, and
// only bytes that prove to be what the download verified, so no image put there by
// anything else reaches the device either.
#pragma once

#include "base/result.h"
#include "platform/file_system.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qorvex {

// Where the transfer takes images from, and the key it proves them with.
struct ImageSource {
  FileSystem& files;
  std::filesystem::path images_root;  // firmware_images_root() in the program
  std::string public_key;             // the signer's Ed25519 key as standard base64
};

// The bytes of the image at `path`, read once through one open file and proven on those
// very bytes against the record the download left beside it (see image_record.h), so a
// file changed after its check cannot slip other bytes in. At most `image_size` bytes are
// read; fewer come back only when the file holds fewer.
// The path must, with every symbolic link and ".." resolved, lie strictly below
// `images_root` (resolved the same way). Errors, in the order checked:
//   "PACKAGE_MISSING: the image is not in the program's firmware folder" for a path
//     elsewhere, whether or not anything is there;
//   "PACKAGE_MISSING" when nothing readable is there or it is no regular file (a folder,
//     a named pipe, ...); opening never waits, also not on a named pipe;
//   "CHECKSUM_FAILED: Expected <image_size> bytes, the file holds more.";
//   "CHECKSUM_FAILED: The image has no verification record." when the download did not
//     leave one beside it;
//   "MANIFEST_INVALID: signing key", "MANIFEST_INVALID: signature",
//   "CHECKSUM_FAILED: Expected <hex>, received <hex>.",
//   "MANIFEST_INVALID: Cloud firmware signature is invalid." (check_image_against_record).
Result<std::string> read_verified_image(const ImageSource& source, std::string_view path, uint64_t image_size);

}  // namespace qorvex
