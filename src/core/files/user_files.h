// Saving and reading files of the user's own (exported cards and reports, screenshots for
// support tickets). Errors come back as the command error texts:
//   "FILE_WRITE_FAILED: <os text>"     the file cannot be written or read back
//   "FILE_WRITE_FAILED: verification"  the bytes read back differ from the bytes written
//   "FILE_READ_FAILED: <os text>"      the file cannot be opened, examined or read
//   "FILE_TOO_LARGE"                   the file holds more bytes than the caller accepts
// where <os text> is the system's message and " (os error N)". Both block the calling thread.
#pragma once

#include "base/result.h"
#include "base/result.h"
#include "platform/file_system.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qorvex {

// Replaces the file at `path` with `bytes`. The bytes go to a hidden temporary file in the
// same folder, are flushed to the disk, read back and compared, and only then renamed over
// the target: a save that fails (full disk, failed check) leaves an existing file as it was
// and removes the temporary file. Missing folders are not created. A symbolic link is
// followed, so the file it names is replaced; an existing file keeps its permission bits,
// and one the user may not write is refused as writing it in place would be. A folder or
// another non-regular file at `path` is refused.
Status save_user_file(FileSystem& files, const std::filesystem::path& path, std::string_view bytes);

// Reads the regular file at `path` (links followed) when it holds at most `max_bytes`
// bytes ("FILE_TOO_LARGE" otherwise, before anything is read). At most `max_bytes` bytes
// are ever held: a file that grows past the limit while it is read is refused too.
// Devices, pipes and sockets are refused.
Result<std::string> read_user_file(FileSystem& files, const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace qorvex
