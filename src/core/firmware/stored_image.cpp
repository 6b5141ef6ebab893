#include "core/firmware/stored_image.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// Compared by whole components, so ".../Firmware/board-old" is not inside ".../Firmware/board".
bool lies_below(const fs::path& path, const fs::path& root) {
  if (root.empty() || !root.is_absolute()) return false;
  auto [in_root, in_path] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return in_root == root.end() && in_path != path.end() && !in_path->empty();
}

// The real path of what exists, the rest normalised by its words; empty on failure.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::path() : real;
}

}  // namespace

Result<StoredImageFile> open_stored_image(const fs::path& images_root, std::string_view path) {
  if (path.empty()) return Error{"PACKAGE_MISSING"};
  const fs::path real = resolved(fs::path(path));
  if (real.empty() || !lies_below(real, resolved(images_root)))
    return make_error("PACKAGE_MISSING", "the image is not in the program's firmware folder");

  // The resolved path holds no links but a last one put there since; O_NOFOLLOW refuses it.
  const int fd = ::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Error{"PACKAGE_MISSING"};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error{"PACKAGE_MISSING"};
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    return Error{"PACKAGE_MISSING"};
  }
  return StoredImageFile(file);
}

}  // namespace qorvex
