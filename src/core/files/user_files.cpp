#include "core/files/user_files.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWriteFailed = "FILE_WRITE_FAILED";
constexpr const char* kReadFailed = "FILE_READ_FAILED";
// Keeps "." + name + suffix below the usual 255-byte limit of one file name.
constexpr std::size_t kTempNameStemMax = 200;

std::atomic<std::uint64_t> g_save_counter{0};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Closes now and reports the failure a delayed write may surface only here.
  int close_now() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

// A temporary file that is removed again unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

Error write_failed(const std::string& detail) { return make_error(kWriteFailed, detail); }
Error write_failed(int errnum) { return write_failed(os_error_text(errnum)); }
Error read_failed(const std::string& detail) { return make_error(kReadFailed, detail); }
Error read_failed(int errnum) { return read_failed(os_error_text(errnum)); }

fs::path temp_path_beside(const fs::path& target) {
  std::string stem = target.filename().string().substr(0, kTempNameStemMax);
  std::string name = "." + stem + ".qorvex-" + std::to_string(::getpid()) + "-" +
                     std::to_string(g_save_counter.fetch_add(1)) + ".tmp";
  return target.parent_path() / name;
}

// The file that a save replaces: a link is followed so that the link stays a link.
fs::path save_target(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  fs::path real = fs::canonical(path, ec);
  return ec ? path : real;
}

}  // namespace

Status save_user_file(const fs::path& path, std::string_view bytes) {
  const fs::path target = save_target(path);

  std::optional<mode_t> existing_mode;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return write_failed(EISDIR);
    if (!S_ISREG(info.st_mode)) return write_failed("not a regular file");
    if (::access(target.c_str(), W_OK) != 0) return write_failed(errno);
    existing_mode = info.st_mode & 0777;
  } else if (errno != ENOENT) {
    return write_failed(errno);
  }

  TempFile temp(temp_path_beside(target));
  {
    FileDescriptor fd(::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      temp.keep();  // nothing was created
      return write_failed(errno);
    }
    if (existing_mode) ::fchmod(fd.get(), *existing_mode);
    if (Status written = write_fully(fd.get(), bytes); !written.ok()) return write_failed(written.error());
    if (::fsync(fd.get()) != 0) return write_failed(errno);
    if (const int error = fd.close_now(); error != 0) return write_failed(error);
  }

  auto read_back = read_whole_file(temp.path());
  if (!read_back) return write_failed(read_back.error());
  if (*read_back != bytes) return write_failed("verification");

  if (::rename(temp.path().c_str(), target.c_str()) != 0) return write_failed(errno);
  temp.keep();
  sync_folder(target.parent_path());
  return ok_status();
}

Result<std::string> read_user_file(const fs::path& path, std::uint64_t max_bytes) {
  // Non-blocking, so that opening a pipe does not wait for a writer before it is refused.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return read_failed(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return read_failed(errno);
  if (S_ISDIR(info.st_mode)) return read_failed(EISDIR);
  if (!S_ISREG(info.st_mode)) return read_failed("not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return Error{"FILE_TOO_LARGE"};

  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    // One byte past the limit is enough to know that the file grew beyond it.
    const std::uint64_t room = max_bytes - std::min<std::uint64_t>(max_bytes, content.size());
    const std::size_t want = room >= sizeof buffer ? sizeof buffer : static_cast<std::size_t>(room) + 1;
    const ssize_t got = ::read(fd.get(), buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return read_failed(errno);
    }
    if (got == 0) break;
    if (static_cast<std::uint64_t>(got) > room) return Error{"FILE_TOO_LARGE"};
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace qorvex
