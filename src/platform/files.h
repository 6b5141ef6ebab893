// File helpers shared by everything that keeps files: the rule for file names that come
// from the front end, the join of a folder and a name, and, for callers that are not
// handed a `FileSystem` yet, the atomic write, retrying removal and whole-file read on
// the system's file system (see platform/file_system.h for what each promises).
//
// Errors carry the operating-system text ("No such file or directory (os error 2)");
// the calling command puts its own code in front ("STORE_WRITE_FAILED: ...").
#pragma once

#include "base/result.h"
#include "base/result.h"
#include "platform/file_system.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qorvex {

// FileSystem::write_atomically on the system's file system, its renames and pauses
// going through `hooks`.
Status atomic_write(const std::filesystem::path& target, std::string_view bytes);
Status atomic_write(const std::filesystem::path& target, std::string_view bytes, FileSystemHooks& hooks);
// The same with the file's permissions set to exactly `permissions`. The file is 0600
// from before its first byte is written; other permissions are set once it is in place.
Status atomic_write(const std::filesystem::path& target, std::string_view bytes, FileSystemHooks& hooks,
                    std::filesystem::perms permissions);

// FileSystem::remove_file on the system's file system.
Status remove_file_with_retry(const std::filesystem::path& path);
Status remove_file_with_retry(const std::filesystem::path& path, FileSystemHooks& hooks);

// Reads a whole file of any size. On failure `os_error`, when given, receives ENOENT for
// a missing file (and -1 otherwise) so a caller can treat absence apart.
Result<std::string> read_whole_file(const std::filesystem::path& path, int* os_error = nullptr);

// Accepts 1 to `max_len` bytes of ASCII letters, digits, "-", "." and "_", not starting
// with "."; anything else is the error "INVALID_NAME". Such a name is safe as one path
// component: it cannot climb out of a folder or name a hidden file.
Status check_name(std::string_view name, std::size_t max_len);

// `folder` with `name` appended as its last component. `name` must be a single component
// (one that passed check_name, or a fixed name of the caller's).
std::filesystem::path join_file_name(const std::filesystem::path& folder, std::string_view name);

}  // namespace qorvex
