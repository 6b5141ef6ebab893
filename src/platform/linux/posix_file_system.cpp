#include "platform/linux/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// Every temporary file of the process takes the next value, so two writes never share a
// temporary name; the process id keeps the names of two processes apart.
std::atomic<std::uint64_t> g_temp_counter{0};

constexpr std::size_t kReadChunk = 64 * 1024;
// Keeps "." + name + suffix of a hidden temporary file below the usual 255-byte limit.
constexpr std::size_t kHiddenStemMax = 200;

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* strerror_result(const char* text, const char*) { return text; }
[[maybe_unused]] const char* strerror_result(int rc, const char* buffer) {
  return rc == 0 ? buffer : "Unknown error";
}

Error os_error(int errnum) { return Error{os_error_text(errnum)}; }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Closes now and reports the failure a delayed write may surface only here (0 or errno).
  int close_now() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

class FlockLock final : public FileLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}

 private:
  FileDescriptor fd_;  // closing it releases the lock
};

// Writes `pieces` one after the other, handing the system as many at once as it takes.
Status write_fully(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    if (!piece.empty()) left.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t next = 0;
  while (next < left.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - next, IOV_MAX));
    const ssize_t written = ::writev(fd, &left[next], count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (written == 0) return Error{"failed to write whole buffer"};
    // A short write may end inside a piece: the rest of that piece goes next.
    auto done = static_cast<std::size_t>(written);
    while (next < left.size() && done >= left[next].iov_len) done -= left[next++].iov_len;
    if (done > 0) {
      left[next].iov_base = static_cast<char*>(left[next].iov_base) + done;
      left[next].iov_len -= done;
    }
  }
  return ok_status();
}

Status write_fully(int fd, std::string_view bytes) { return write_fully(fd, std::span(&bytes, 1)); }

std::size_t total_size(std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  return size;
}

// Whether `bytes` are `pieces` one after the other.
bool holds_pieces(std::string_view bytes, std::span<const std::string_view> pieces) {
  if (bytes.size() != total_size(pieces)) return false;
  for (std::string_view piece : pieces) {
    if (!bytes.starts_with(piece)) return false;
    bytes.remove_prefix(piece.size());
  }
  return true;
}

class DescriptorWriter final : public FileWriter {
 public:
  explicit DescriptorWriter(int fd) : fd_(fd) {}

  Status write(std::string_view bytes) override { return write_fully(fd_.get(), bytes); }
  Status finish() override {
    if (::fsync(fd_.get()) != 0) return os_error(errno);
    if (const int error = fd_.close_now(); error != 0) return os_error(error);
    return ok_status();
  }

 private:
  FileDescriptor fd_;
};

std::string next_temporary_suffix() {
  return "." + std::to_string(::getpid()) + "." + std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
}

FolderEntry::Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FolderEntry::Kind::kFile;
  if (S_ISDIR(mode)) return FolderEntry::Kind::kFolder;
  return FolderEntry::Kind::kOther;
}

std::chrono::milliseconds next_pause(std::chrono::milliseconds pause) {
  return std::min(pause * 2, RetrySchedule::kMaxPause);
}

// Makes `folder` and its missing ancestors with `mode`; an existing folder is left as it is.
Status make_folders(const fs::path& folder, unsigned mode) {
  if (::mkdir(folder.c_str(), mode) == 0) return ok_status();
  if (errno == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
    if (Status parent = make_folders(folder.parent_path(), mode); !parent.ok()) return parent;
    if (::mkdir(folder.c_str(), mode) == 0) return ok_status();
  }
  if (errno != EEXIST) return os_error(errno);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return os_error(errno);
  if (!S_ISDIR(info.st_mode)) return os_error(ENOTDIR);
  return ok_status();
}

// Gives a large buffer just allocated, and not yet touched, all its pages in one call.
// Such a buffer is fresh memory from the system, and taking its pages one fault at a time
// costs several times the copy that fills it (on a virtual machine most of all). Only a
// hint: a system without MADV_POPULATE_WRITE (Linux before 5.14) leaves it to the faults.
void populate(char* buffer, std::size_t size) {
  constexpr std::size_t kLarge = 256 * 1024;  // smaller blocks come from pages the process holds
  if (size < kLarge) return;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + size) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// The file that a save of the user's replaces: a link is followed so that it stays a link.
fs::path save_target(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  fs::path real = fs::canonical(path, ec);
  return ec ? path : real;
}

}  // namespace

// How a temporary file becomes the target.
struct PosixFileSystem::Placement {
  unsigned mode = kPrivateFileMode;  // of the temporary file, kept by the target
  bool umask_applies = false;        // `mode` is narrowed by the umask, as for any new file
  bool link_instead_of_rename = false;  // never replace an existing target
  bool verify = false;                  // read back and compare before placing
  bool keep_temporary_after_write_failure = true;
};

template <class Attempt>
int PosixFileSystem::retry_while_busy(Attempt attempt) {
  const auto deadline = hooks_.now() + RetrySchedule::kBudget;
  auto pause = RetrySchedule::kFirstPause;
  for (;;) {
    const int error = attempt();
    if (error == 0 || !is_transient_fs_error(error) || hooks_.now() >= deadline) return error;
    hooks_.sleep(pause);
    pause = next_pause(pause);
  }
}

Status PosixFileSystem::place_through_temporary(const fs::path& temp, const fs::path& target,
                                                std::span<const std::string_view> pieces, const Placement& how) {
  {
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, how.mode));
    if (!fd.valid()) return os_error(errno);
    auto fail = [&](Error error) -> Status {
      if (!how.keep_temporary_after_write_failure) hooks_.remove(temp);
      return error;
    };
    // The mode is set on the open file too: an old file of that name keeps its own mode
    // through O_CREAT.
    if (!how.umask_applies && ::fchmod(fd.get(), how.mode) != 0) return fail(os_error(errno));
    if (Status written = write_fully(fd.get(), pieces); !written.ok()) return fail(written.error_value());
    if (const int error = hooks_.sync_file(fd.get(), temp); error != 0) return fail(os_error(error));
    if (const int error = fd.close_now(); error != 0) return fail(os_error(error));
    if (how.verify) {
      FileRead back = read_file(temp, total_size(pieces));
      if (!back.ok() || !holds_pieces(back.bytes, pieces)) {
        return fail(Error{back.outcome == FileRead::Outcome::kFailed ? back.error : "verification"});
      }
    }
  }

  if (how.link_instead_of_rename) {
    // link() fails when the target exists, so a file another writer placed first stays.
    const int error = ::link(temp.c_str(), target.c_str()) == 0 || errno == EEXIST ? 0 : errno;
    hooks_.remove(temp);
    if (error != 0) return os_error(error);
  } else {
    const int error = retry_while_busy([&] { return hooks_.rename(temp, target); });
    if (error != 0) {
      hooks_.remove(temp);
      return os_error(error);
    }
  }
  hooks_.sync_folder(target.parent_path());
  return ok_status();
}

Status PosixFileSystem::write_atomically(const fs::path& target, std::span<const std::string_view> pieces) {
  if (target.has_parent_path()) {
    if (Status made = make_folders(target.parent_path(), kPrivateFolderMode); !made.ok()) return made;
  }
  fs::path temp = target;
  temp += next_temporary_suffix();
  return place_through_temporary(temp, target, pieces, Placement{});
}

Status PosixFileSystem::create_exclusively(const fs::path& target, std::string_view bytes) {
  if (target.has_parent_path()) {
    if (Status made = make_folders(target.parent_path(), kPrivateFolderMode); !made.ok()) return made;
  }
  fs::path temp = target;
  temp += next_temporary_suffix();
  Placement how;
  how.link_instead_of_rename = true;
  how.keep_temporary_after_write_failure = false;
  return place_through_temporary(temp, target, std::span(&bytes, 1), how);
}

Status PosixFileSystem::save_user_file(const fs::path& path, std::string_view bytes) {
  const fs::path target = save_target(path);
  Placement how;
  how.verify = true;
  how.keep_temporary_after_write_failure = false;
  // A new file of the user's gets the user's usual mode, as any program they run would.
  how.mode = 0666;
  how.umask_applies = true;

  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return os_error(EISDIR);
    if (!S_ISREG(info.st_mode)) return Error{"not a regular file"};
    if (::access(target.c_str(), W_OK) != 0) return os_error(errno);
    how.mode = info.st_mode & 0777;
    how.umask_applies = false;
  } else if (errno != ENOENT) {
    return os_error(errno);
  }
  const std::string stem = target.filename().string().substr(0, kHiddenStemMax);
  return place_through_temporary(target.parent_path() / ("." + stem + next_temporary_suffix()), target,
                                 std::span(&bytes, 1), how);
}

FileRead PosixFileSystem::read_file(const fs::path& path, std::uint64_t max_bytes, bool follow_links) {
  FileRead result;
  auto failed = [&](int errnum) {
    result.outcome = errnum == ENOENT || errnum == ENOTDIR ? FileRead::Outcome::kNotFound : FileRead::Outcome::kFailed;
    result.error = os_error_text(errnum);
    return result;
  };
  // Non-blocking, so that opening a pipe does not wait for a writer before it is refused.
  FileDescriptor fd(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW)));
  if (!fd.valid()) return failed(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed(errno);
  if (S_ISDIR(info.st_mode)) return failed(EISDIR);
  if (!S_ISREG(info.st_mode)) {
    result.error = "not a regular file";
    return result;
  }
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    result.outcome = FileRead::Outcome::kTooLarge;
    return result;
  }

  // The bytes the file holds now go straight into their place; what it gains while it is
  // read comes through `chunk`, and a file that shrinks leaves the rest unused.
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  populate(content.data(), content.capacity());
  content.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  char chunk[kReadChunk];
  for (;;) {
    const std::uint64_t room = max_bytes - std::min<std::uint64_t>(max_bytes, filled);
    const bool in_place = filled < content.size();
    char* into = in_place ? content.data() + filled : chunk;
    // One byte past the limit is enough to know that the file grew beyond it.
    const std::size_t want = in_place ? content.size() - filled
                             : room >= sizeof chunk ? sizeof chunk
                                                    : static_cast<std::size_t>(room) + 1;
    const ssize_t got = ::read(fd.get(), into, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    if (got == 0) break;
    if (static_cast<std::uint64_t>(got) > room) {
      result.outcome = FileRead::Outcome::kTooLarge;
      return result;
    }
    if (!in_place) content.append(chunk, static_cast<std::size_t>(got));
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  result.outcome = FileRead::Outcome::kRead;
  result.bytes = std::move(content);
  return result;
}

Status PosixFileSystem::append(const fs::path& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kPrivateFileMode));
  if (!fd.valid()) return os_error(errno);
  return write_fully(fd.get(), bytes);
}

Result<std::unique_ptr<FileWriter>> PosixFileSystem::open_for_writing(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return os_error(errno);
  auto writer = std::make_unique<DescriptorWriter>(fd);
  // An old file of that name keeps its own mode through O_CREAT.
  if (::fchmod(fd, kPrivateFileMode) != 0) return os_error(errno);
  return std::unique_ptr<FileWriter>(std::move(writer));
}

Result<std::vector<FolderEntry>> PosixFileSystem::list_folder(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return os_error(errno);
  std::vector<FolderEntry> entries;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(dir);
    if (item == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = std::string(name);
    struct stat info {};
    if (::fstatat(::dirfd(dir), item->d_name, &info, 0) == 0) {
      entry.kind = kind_of(info.st_mode);
      entry.size = static_cast<std::uint64_t>(info.st_size);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  // Stopping half-way would hand a caller a partial folder as if it were whole.
  if (error != 0) return os_error(error);
  return entries;
}

Result<FileInfo> PosixFileSystem::describe(const fs::path& path, bool follow_links) {
  struct stat info {};
  const int rc = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (rc != 0) return os_error(errno);
  FileInfo out;
  out.kind = kind_of(info.st_mode);
  out.size = static_cast<std::uint64_t>(info.st_size);
  out.mode = info.st_mode & 07777;
  out.owned_by_us = info.st_uid == ::geteuid();
  return out;
}

bool PosixFileSystem::exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<fs::path> PosixFileSystem::real_path(const fs::path& path) {
  if (path.empty()) return os_error(ENOENT);
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return Error{os_error_text(ec)};
  fs::path real = fs::weakly_canonical(absolute, ec);
  if (ec) return Error{os_error_text(ec)};
  return real;
}

Status PosixFileSystem::create_folder(const fs::path& folder, unsigned mode) {
  const fs::path target = folder.empty() ? fs::path(".") : folder;
  if (Status made = make_folders(target, mode); !made.ok()) return made;
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return os_error(errno);
  // A folder of ours left wider than asked (made by an older version, or by hand) is
  // narrowed; one of another user's is left as it is.
  if ((info.st_mode & 0777 & ~mode) != 0 && info.st_uid == ::geteuid()) {
    if (::chmod(target.c_str(), info.st_mode & 0777 & mode) != 0) return os_error(errno);
  }
  return ok_status();
}

Status PosixFileSystem::set_mode(const fs::path& path, unsigned mode) {
  if (::chmod(path.c_str(), mode) != 0) return os_error(errno);
  return ok_status();
}

Status PosixFileSystem::remove_file(const fs::path& path) {
  const int error = retry_while_busy([&] { return hooks_.remove(path); });
  if (error == 0 || error == ENOENT || error == ENOTDIR) return ok_status();
  return os_error(error);
}

Status PosixFileSystem::rename(const fs::path& from, const fs::path& to) {
  if (const int error = hooks_.rename(from, to); error != 0) return os_error(error);
  return ok_status();
}

bool PosixFileSystem::process_alive(long pid) {
  if (pid <= 0) return true;  // no single process: never treat its files as abandoned
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

long PosixFileSystem::own_process_id() { return static_cast<long>(::getpid()); }

Result<std::unique_ptr<FileLock>> PosixFileSystem::try_lock(const fs::path& path, bool* busy) {
  *busy = false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return os_error(errno);
  auto lock = std::make_unique<FlockLock>(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::unique_ptr<FileLock>(std::move(lock));
  if (errno != EWOULDBLOCK) return os_error(errno);
  *busy = true;
  return std::unique_ptr<FileLock>();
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

int FileSystemHooks::remove(const fs::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

std::chrono::steady_clock::time_point FileSystemHooks::now() { return std::chrono::steady_clock::now(); }

void FileSystemHooks::sleep(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

int FileSystemHooks::sync_file(int descriptor, const fs::path&) { return ::fsync(descriptor) == 0 ? 0 : errno; }

void FileSystemHooks::sync_folder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

FileSystemHooks& FileSystemHooks::system() {
  static FileSystemHooks hooks;
  return hooks;
}

FileSystem& system_file_system() {
  static PosixFileSystem files;
  return files;
}

}  // namespace qorvex
