#include "core/firmware/stored_image.h"

#include "core/firmware/image_record.h"

#include <algorithm>
#include <cerrno>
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

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Up to `limit` bytes from the start of `fd`; fewer only at the end of the file.
Result<std::string> read_at_most(int fd, std::size_t limit) {
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{"PACKAGE_MISSING"};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

Result<std::string> read_verified_image(const ImageSource& source, std::string_view path, uint64_t image_size) {
  if (path.empty()) return Error{"PACKAGE_MISSING"};
  const fs::path real = resolved(fs::path(path));
  if (real.empty() || !lies_below(real, resolved(source.images_root)))
    return make_error("PACKAGE_MISSING", "the image is not in the program's firmware folder");

  // The resolved path holds no links but a last one put there since; O_NOFOLLOW refuses it.
  const FileDescriptor file(::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return Error{"PACKAGE_MISSING"};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Error{"PACKAGE_MISSING"};

  // One byte past the announced size tells a longer file without reading all of it.
  auto image = read_at_most(file.get(), static_cast<std::size_t>(image_size) + 1);
  if (!image) return image;
  if (image->size() > image_size)
    return make_error("CHECKSUM_FAILED", "Expected " + std::to_string(image_size) + " bytes, the file holds more.");

  const auto record = read_image_record(real);
  if (!record) return make_error("CHECKSUM_FAILED", "The image has no verification record.");
  if (auto proven = check_image_against_record(*image, *record, source.public_key); !proven)
    return proven.error_value();
  return image;
}

}  // namespace qorvex
