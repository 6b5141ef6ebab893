/*
 * Serves callers that hold no FileSystem, and supplies the rule for file names. Each file call
 * builds a short-lived PosixFileSystem, with the caller's hooks where it takes them, and the
 * shorter overloads pass the system's hooks on to the longer ones.
 */
#include "platform/files.h"

#include "platform/linux/posix_file_system.h"
#include "base/error_codes.h"

#include <cerrno>
#include <limits>

namespace qorvex {

namespace fs = std::filesystem;

// The system's file system for the callers that do not take one yet; the program's
// modules are handed theirs by the services.
Status atomic_write(const fs::path& target, std::string_view bytes) {
  return atomic_write(target, bytes, FileSystemHooks::system());
}

Status atomic_write(const fs::path& target, std::string_view bytes, FileSystemHooks& hooks) {
  return PosixFileSystem(hooks).write_atomically(target, bytes);
}

Status atomic_write(const fs::path& target, std::string_view bytes, FileSystemHooks& hooks, fs::perms permissions) {
  PosixFileSystem files(hooks);
  if (Status written = files.write_atomically(target, bytes); !written.ok()) return written;
  const auto mode = static_cast<unsigned>(permissions & fs::perms::mask);
  if (mode == kPrivateFileMode) return ok_status();
  // The new content is already in place here, so an error from this step does not mean that the
  // old file survived.
  return files.set_mode(target, mode);
}

Status remove_file_with_retry(const fs::path& path) { return remove_file_with_retry(path, FileSystemHooks::system()); }

Status remove_file_with_retry(const fs::path& path, FileSystemHooks& hooks) {
  return PosixFileSystem(hooks).remove_file(path);
}

Result<std::string> read_whole_file(const fs::path& path, int* os_error) {
  FileRead read = PosixFileSystem().read_file(path, std::numeric_limits<std::uint64_t>::max());
  if (read.ok()) return std::move(read.bytes);
  // `os_error` is written only on failure; after a success it keeps the caller's value.
  if (os_error) *os_error = read.outcome == FileRead::Outcome::kNotFound ? ENOENT : -1;
  return Error{read.error};
}

Status check_name(std::string_view name, std::size_t max_len) {
  const Error invalid = make_error(error_code::kInvalidName);
  if (name.empty() || name.size() > max_len) return invalid;
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '.' || c == '_';
    if (!allowed) return invalid;
  }
  // This also rules out "." and "..", while "a..b" passes.
  if (name.front() == '.') return invalid;
  return ok_status();
}

// An absolute `name` would replace `folder` altogether, because that is how path's operator/
// works; hence the single-component rule.
fs::path join_file_name(const fs::path& folder, std::string_view name) { return folder / fs::path(name); }

}  // namespace qorvex
