// A file system held in memory, for tests: no disk, no waiting, and failures and other
// processes on demand.
#pragma once

#include "platform/file_system.h"

#include <map>
#include <mutex>
#include <set>

namespace qorvex {

// Paths are taken as written (no links, no current folder: a relative path counts from
// "/"). The root folder
// "/" always exists. Safe to use from several threads.
class MemoryFileSystem final : public FileSystem {
 public:
  struct File {
    std::string bytes;
    unsigned mode = kPrivateFileMode;
  };

  MemoryFileSystem() = default;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Test controls. A write (any of the whole-file writes and `append`) fails with
  // `write_error` when it is not 0, touching nothing.
  void fail_writes_with(int errnum);
  // Processes that count as running besides this one (`own_process_id`).
  void set_running_processes(std::set<long> pids);
  // Puts a file in place directly, making its folders.
  void put(const std::filesystem::path& path, std::string bytes, unsigned mode = kPrivateFileMode);
  std::optional<File> file(const std::filesystem::path& path) const;
  std::optional<unsigned> folder_mode(const std::filesystem::path& folder) const;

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
  long own_process_id() override { return kOwnProcessId; }
  Result<std::unique_ptr<FileLock>> try_lock(const std::filesystem::path& path, bool* busy) override;

  static constexpr long kOwnProcessId = 4242;

 private:
  class Lock;
  class Writer;
  // Callers hold mutex_.
  Status write_file(const std::filesystem::path& path, std::string bytes, unsigned mode, bool make_folders);
  Status make_folders(const std::filesystem::path& folder, unsigned mode);
  bool has_folder(const std::filesystem::path& folder) const;

  mutable std::mutex mutex_;
  std::map<std::filesystem::path, File> files_;
  std::map<std::filesystem::path, unsigned> folders_;
  std::set<std::filesystem::path> locked_;
  std::set<long> running_;
  int write_error_ = 0;
};

}  // namespace qorvex
