#include "core/firmware/firmware_folders.h"

#include "platform/files.h"

#include <openssl/rand.h>

#include <array>

namespace qorvex {

std::filesystem::path firmware_partial_dir(const std::filesystem::path& local_data) {
  return local_data / "FirmwareDownloads";
}

std::filesystem::path firmware_images_root(const std::filesystem::path& local_data) {
  return local_data / "Firmware" / kFirmwareBoard;
}

std::filesystem::path firmware_image_dir(const std::filesystem::path& local_data, std::string_view version,
                                         uint64_t build) {
  return join_file_name(firmware_images_root(local_data), version) / std::to_string(build);
}

std::string firmware_image_name(std::string_view version, uint64_t build) {
  return "qorvex-" + std::string(version) + "-" + std::to_string(build) + ".bin";
}

Result<std::string> random_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) return Error{"the random source failed"};
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0F];
  }
  return out;
}

}  // namespace qorvex
