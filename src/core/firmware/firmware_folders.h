// Where firmware images live below the local application data folder:
//   FirmwareDownloads/<uuid>.part                      while a download runs
//   Firmware/esp32s3-amoled-1.64/<version>/<build>/qorvex-<version>-<build>.bin
//                                                      once the image is verified
#pragma once

#include "base/result.h"
#include "platform/file_system.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qorvex {

// The one board this program serves.
inline constexpr char kFirmwareBoard[] = "esp32s3-amoled-1.64";

std::filesystem::path firmware_partial_dir(const std::filesystem::path& local_data);
// "Firmware/<board>": every verified image lies below it, and the OTA transfer streams
// nothing from anywhere else.
std::filesystem::path firmware_images_root(const std::filesystem::path& local_data);
// `version` must have passed the name rule (it becomes a path component).
std::filesystem::path firmware_image_dir(const std::filesystem::path& local_data, std::string_view version,
                                         uint64_t build);
std::string firmware_image_name(std::string_view version, uint64_t build);

// The name of a download's partial file: "<uuid>.part".
std::string firmware_partial_name(std::string_view uuid);

// Removes what downloads and image writes that ended half-way (a crash, a kill) left below
// `local_data`: the partial files that no running download holds (a download keeps its
// partial file locked until it ends, and the lock ends with its process), and in every
// image folder the temporary files of writers that have ended. Creates nothing; whatever
// cannot be listed or removed stays. Run at start.
void remove_abandoned_firmware_files(FileSystem& files, const std::filesystem::path& local_data);

}  // namespace qorvex
