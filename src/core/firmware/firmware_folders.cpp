/*
 * Builds the paths for partial files and stored images without touching the disk, and clears away
 * what interrupted runs left under them. The download and the clean-up take the partial folder and
 * file ending from the same helpers, so whatever name one creates the other recognises. The
 * clean-up tests each partial file by its lock, then walks the image tree two levels down, version
 * and then build, for leftover temporaries.
 */
#include "core/firmware/firmware_folders.h"

#include "platform/files.h"

#include <vector>

namespace qorvex {
namespace {

constexpr std::string_view kPartialEnding = ".part";

std::vector<std::filesystem::path> subfolders(FileSystem& files, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  auto entries = files.list_folder(folder);
  // A folder that cannot be listed counts as empty, so the walk goes on with the others.
  if (!entries.ok()) return out;
  for (const FolderEntry& entry : *entries) {
    if (entry.kind == FolderEntry::Kind::kFolder) out.push_back(folder / entry.name);
  }
  return out;
}

void remove_abandoned_partial_files(FileSystem& files, const std::filesystem::path& folder) {
  auto entries = files.list_folder(folder);
  if (!entries.ok()) return;
  for (const FolderEntry& entry : *entries) {
    if (entry.kind != FolderEntry::Kind::kFile || !entry.name.ends_with(kPartialEnding)) continue;
    const std::filesystem::path path = folder / entry.name;
    bool busy = false;
    // The lock lives until the end of this pass, so it is still held while the file is removed.
    auto lock = files.try_lock(path, &busy);
    if (!lock.ok() || *lock == nullptr) continue;  // a download holds it, or it cannot be told
    static_cast<void>(files.remove_file(path));
  }
}

}  // namespace

std::filesystem::path firmware_partial_dir(const std::filesystem::path& local_data) {
  return local_data / "FirmwareDownloads";
}

std::filesystem::path firmware_images_root(const std::filesystem::path& local_data) {
  return local_data / "Firmware" / kFirmwareBoard;
}

std::filesystem::path firmware_image_dir(const std::filesystem::path& local_data, std::string_view version,
                                         uint64_t build) {
  // Version 1.2.0 and build 7 give Firmware/esp32s3-amoled-1.64/1.2.0/7.
  return join_file_name(firmware_images_root(local_data), version) / std::to_string(build);
}

std::string firmware_image_name(std::string_view version, uint64_t build) {
  return "qorvex-" + std::string(version) + "-" + std::to_string(build) + ".bin";
}

std::string firmware_partial_name(std::string_view uuid) { return std::string(uuid) + std::string(kPartialEnding); }

void remove_abandoned_firmware_files(FileSystem& files, const std::filesystem::path& local_data) {
  remove_abandoned_partial_files(files, firmware_partial_dir(local_data));
  // Images and their records are written atomically, each in its <version>/<build> folder.
  for (const auto& version : subfolders(files, firmware_images_root(local_data))) {
    for (const auto& build : subfolders(files, version)) remove_abandoned_temporaries(files, build);
  }
}

}  // namespace qorvex
