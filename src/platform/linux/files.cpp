#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// Every atomic write of the process takes the next value, so two writes never share a
// temporary name; the process id keeps the names of two processes apart.
std::atomic<std::uint64_t> g_temp_counter{0};

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* strerror_result(const char* text, const char*) { return text; }
[[maybe_unused]] const char* strerror_result(int rc, const char* buffer) {
  return rc == 0 ? buffer : "Unknown error";
}

Error os_error(int errnum) { return Error{os_error_text(errnum)}; }

// Writes the temporary file whole and flushes it; the file stays behind on failure.
Status write_temp_file(const fs::path& temp, std::string_view bytes, std::optional<fs::perms> permissions) {
  const auto mode = static_cast<mode_t>(permissions.value_or(fs::perms(0666)));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return os_error(errno);
  // The open's mode passes through the umask and leaves a file that was already there as
  // it was; an exact request is set on the file itself.
  if (permissions && ::fchmod(fd, mode) != 0) {
    const int errnum = errno;
    ::close(fd);
    return os_error(errnum);
  }
  Status status = write_fully(fd, bytes);
  if (status.ok() && ::fsync(fd) != 0) status = os_error(errno);
  if (::close(fd) != 0 && status.ok() && errno != EINTR) status = os_error(errno);
  return status;
}

std::chrono::milliseconds next_pause(std::chrono::milliseconds pause) {
  return std::min(pause * 2, RetrySchedule::kMaxPause);
}

}  // namespace

Status write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (written == 0) return Error{"failed to write whole buffer"};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok_status();
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string os_error_text(int errnum) {
  char buffer[256] = {};
  std::string text = strerror_result(strerror_r(errnum, buffer, sizeof buffer), buffer);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text + " (os error " + std::to_string(errnum) + ")";
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return os_error_text(error.value());
  }
  return error.message();
}

bool is_transient_fs_error(int errnum) { return errnum == EBUSY || errnum == ETXTBSY; }

int FileSystemHooks::rename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileSystemHooks::remove(const fs::path& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

std::chrono::steady_clock::time_point FileSystemHooks::now() {
  return std::chrono::steady_clock::now();
}

void FileSystemHooks::sleep(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

FileSystemHooks& FileSystemHooks::system() {
  static FileSystemHooks hooks;
  return hooks;
}

// The atomic write itself; `permissions` unset leaves the new file's mode to the umask.
static Status write_and_rename(const fs::path& target, std::string_view bytes, FileSystemHooks& hooks,
                               std::optional<fs::perms> permissions) {
  const fs::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Error{os_error_text(ec)};
  }

  fs::path temp = target;
  temp += "." + std::to_string(::getpid()) + "." + std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";

  if (Status written = write_temp_file(temp, bytes, permissions); !written.ok()) return written;

  const auto deadline = hooks.now() + RetrySchedule::kBudget;
  auto pause = RetrySchedule::kFirstPause;
  for (;;) {
    const int error = hooks.rename(temp, target);
    if (error == 0) {
      // The rename has happened: a failed folder flush must not report the write as
      // failed, because the target already holds the new content.
      sync_folder(folder);
      return ok_status();
    }
    if (!is_transient_fs_error(error) || hooks.now() >= deadline) {
      hooks.remove(temp);
      return os_error(error);
    }
    hooks.sleep(pause);
    pause = next_pause(pause);
  }
}

Status atomic_write(const fs::path& target, std::string_view bytes) {
  return atomic_write(target, bytes, FileSystemHooks::system());
}

Status atomic_write(const fs::path& target, std::string_view bytes, FileSystemHooks& hooks) {
  return write_and_rename(target, bytes, hooks, std::nullopt);
}

Status atomic_write(const fs::path& target, std::string_view bytes, FileSystemHooks& hooks, fs::perms permissions) {
  return write_and_rename(target, bytes, hooks, permissions);
}

Status remove_file_with_retry(const fs::path& path) {
  return remove_file_with_retry(path, FileSystemHooks::system());
}

Status remove_file_with_retry(const fs::path& path, FileSystemHooks& hooks) {
  const auto deadline = hooks.now() + RetrySchedule::kBudget;
  auto pause = RetrySchedule::kFirstPause;
  for (;;) {
    const int error = hooks.remove(path);
    if (error == 0 || error == ENOENT) return ok_status();
    if (!is_transient_fs_error(error) || hooks.now() >= deadline) return os_error(error);
    hooks.sleep(pause);
    pause = next_pause(pause);
  }
}

Result<std::string> read_whole_file(const fs::path& path, int* os_error_out) {
  auto fail = [&](int errnum) -> Result<std::string> {
    if (os_error_out) *os_error_out = errnum;
    return os_error(errnum);
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);

  std::string content;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int errnum = errno;
      ::close(fd);
      return fail(errnum);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

Status check_name(std::string_view name, std::size_t max_len) {
  const Error invalid{"INVALID_NAME"};
  if (name.empty() || name.size() > max_len) return invalid;
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '.' || c == '_';
    if (!allowed) return invalid;
  }
  if (name.front() == '.') return invalid;
  return ok_status();
}

fs::path join_file_name(const fs::path& folder, std::string_view name) { return folder / fs::path(name); }

}  // namespace qorvex
