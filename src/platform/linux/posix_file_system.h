// The file system of a POSIX system.
#pragma once

#include "platform/file_system.h"

namespace qorvex {

// Renames, removals and the pauses between their retries go through `hooks`, so a test
// can run a retry schedule without waiting. Keeps no state of its own: any number of
// instances may work on the same files.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(FileSystemHooks& hooks = FileSystemHooks::system()) : hooks_(hooks) {}
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  using FileSystem::write_atomically;
  Status write_atomically(const std::filesystem::path& target, std::span<const std::string_view> pieces) override;
  Status create_exclusively(const std::filesystem::path& target, std::string_view bytes) override;
  Status save_user_file(const std::filesystem::path& path, std::string_view bytes) override;
  FileRead read_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                     bool follow_links = true) override;
  Status append(const std::filesystem::path& path, std::string_view bytes) override;
  Result<std::unique_ptr<FileWriter>> open_for_writing(const std::filesystem::path& path) override;
  Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) override;
  Result<FileInfo> describe(const std::filesystem::path& path, bool follow_links) override;
  bool exists(const std::filesystem::path& path) override;
  Result<std::filesystem::path> real_path(const std::filesystem::path& path) override;
  Status create_folder(const std::filesystem::path& folder, unsigned mode) override;
  Status set_mode(const std::filesystem::path& path, unsigned mode) override;
  Status remove_file(const std::filesystem::path& path) override;
  Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  bool process_alive(long pid) override;
  long own_process_id() override;
  Result<std::unique_ptr<FileLock>> try_lock(const std::filesystem::path& path, bool* busy) override;

 private:
  struct Placement;
  Status place_through_temporary(const std::filesystem::path& temp, const std::filesystem::path& target,
                                 std::span<const std::string_view> pieces, const Placement& how);
  // Runs `attempt` (0 or an errno) until it succeeds, fails for good or the budget ends.
  template <class Attempt>
  int retry_while_busy(Attempt attempt);

  FileSystemHooks& hooks_;
};

}  // namespace qorvex
