/*
 * Reads the start of a file through one descriptor and tests the file's type on that descriptor,
 * not on the path, so a path swapped after opening changes nothing.
 */
#include "core/firmware/image_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex {

std::optional<std::string> read_regular_file_start(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < limit) {
      const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
      if (n < 0 && errno == EINTR) continue;
      // Zero is the end of the file, so a shorter file still succeeds; an error discards the bytes
      // already read.
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (!failed) {
      bytes.resize(got);
      content = std::move(bytes);
    }
  }
  ::close(fd);
  return content;
}

}  // namespace qorvex
