#include "core/firmware/firmware_folders.h"

#include "platform/files.h"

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

}  // namespace qorvex
