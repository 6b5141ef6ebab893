/*
 * Translates the outcomes of the file system layer, which does the actual work, into the error
 * codes that the commands answer with.
 */
#include "core/files/user_files.h"

#include "platform/files.h"
#include "base/error_codes.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
namespace qorvex {

Status save_user_file(FileSystem& files, const std::filesystem::path& path, std::string_view bytes) {
  if (Status saved = files.save_user_file(path, bytes); !saved.ok()) {
    // The layer's own text is kept as the detail behind the code.
    return make_error(error_code::kFileWriteFailed, saved.error());
  }
  return ok_status();
}

Result<std::string> read_user_file(FileSystem& files, const std::filesystem::path& path, std::uint64_t max_bytes) {
  FileRead read = files.read_file(path, max_bytes);
  switch (read.outcome) {
    case FileRead::Outcome::kRead:
      return std::move(read.bytes);
    case FileRead::Outcome::kTooLarge:
      return make_error(error_code::kFileTooLarge);
    // A missing file and a failed read share one code; only the text in `read.error` tells them
    // apart.
    case FileRead::Outcome::kNotFound:
    case FileRead::Outcome::kFailed:
      break;
  }
  return make_error(error_code::kFileReadFailed, read.error);
}

}  // namespace qorvex
