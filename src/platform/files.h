// File utilities shared by everything that keeps files: the atomic whole-file write and
// its steps (a whole write to an open file, the flush of a folder), the retrying removal,
// the rule for file names that come from the front end, and the text of operating-system
// errors.
//
// Errors carry the operating-system text ("No such file or directory (os error 2)");
// the calling command puts its own code in front ("STORE_WRITE_FAILED: ...").
// All operations block the calling thread, including the pauses between retries.
#pragma once

#include "base/result.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qorvex {

// The system's message for `errnum` followed by " (os error N)".
std::string os_error_text(int errnum);
// The same for a std::error_code; codes outside the system category give their message.
std::string os_error_text(const std::error_code& error);

// Errors that another process causes for a moment (a file held busy); worth retrying.
bool is_transient_fs_error(int errnum);

// The file operations that a retry schedule depends on. The default implementation
// calls the system; a test overrides what it needs to run the schedule without waiting.
class FileSystemHooks {
 public:
  virtual ~FileSystemHooks() = default;

  // Renames `from` over `to`, replacing `to`. Returns 0 or the errno of the failure.
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // Deletes a file (not a folder). Returns 0 or the errno of the failure.
  virtual int remove(const std::filesystem::path& path);
  virtual std::chrono::steady_clock::time_point now();
  virtual void sleep(std::chrono::milliseconds pause);

  // The process-wide instance that uses the real system.
  static FileSystemHooks& system();
};

// Retries of a rename or removal that fails with a transient error: pauses of 4 ms,
// doubling up to 160 ms, while less than 3 s have passed since the first attempt.
struct RetrySchedule {
  static constexpr std::chrono::milliseconds kBudget{3000};
  static constexpr std::chrono::milliseconds kFirstPause{4};
  static constexpr std::chrono::milliseconds kMaxPause{160};
};

// Replaces the whole content of `target` so that a reader sees the old file or the new
// one, never a part. Creates missing parent folders. The bytes go to a temporary file
// beside the target ("<target>.<pid>.<counter>.tmp"), are flushed to the disk, and the
// file is renamed over the target. On failure the target keeps its previous content;
// a failed rename removes the temporary file, a failed write or flush leaves it behind.
Status atomic_write(const std::filesystem::path& target, std::string_view bytes);
Status atomic_write(const std::filesystem::path& target, std::string_view bytes,
                    FileSystemHooks& hooks);
// The same with the new file's permissions set to exactly `permissions` (the umask plays
// no part), from before its first byte is written.
Status atomic_write(const std::filesystem::path& target, std::string_view bytes, FileSystemHooks& hooks,
                    std::filesystem::perms permissions);

// Deletes a file, retrying while it is held busy. A missing file counts as removed.
Status remove_file_with_retry(const std::filesystem::path& path);
Status remove_file_with_retry(const std::filesystem::path& path, FileSystemHooks& hooks);

// Writes all of `bytes` to the open file `fd`, going on after interrupted or partial
// writes.
Status write_fully(int fd, std::string_view bytes);

// Flushes what was renamed into `folder` (empty: the current folder) to the disk, so the
// new name survives a crash. Best effort: a folder that cannot be opened is passed over.
void sync_folder(const std::filesystem::path& folder);

// Reads a whole file. On failure `os_error`, when given, receives the errno (ENOENT for a
// missing file) so a caller can treat absence apart from other failures.
Result<std::string> read_whole_file(const std::filesystem::path& path, int* os_error = nullptr);

// Accepts 1 to `max_len` bytes of ASCII letters, digits, "-", "." and "_", not starting
// with "."; anything else is the error "INVALID_NAME". Such a name is safe as one path
// component: it cannot climb out of a folder or name a hidden file.
Status check_name(std::string_view name, std::size_t max_len);

// `folder` with `name` appended as its last component. `name` must be a single component
// (one that passed check_name, or a fixed name of the caller's).
std::filesystem::path join_file_name(const std::filesystem::path& folder, std::string_view name);

}  // namespace qorvex
