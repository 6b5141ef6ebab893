/*
 * Keeps a file system in memory, with one map from path to bytes and mode for files and another
 * from path to mode for folders. Operations on this state take the one mutex and look entries up
 * by normalised path. The helpers has_folder, make_folders and write_file take no lock themselves,
 * so their callers must already hold it and pass a normalised path. Failures are reported as errno
 * texts, and a write error can be set in advance to make content writes fail.
 */
#include "platform/fake/memory_file_system.h"

#include <cerrno>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

Error os_error(int errnum) { return Error{os_error_text(errnum)}; }

// Works on the text of the path alone, so "/a/./b/../c" becomes "/a/c" whether or not those
// folders exist. Different spellings of one path thus meet at the same map key.
fs::path normal(const fs::path& path) { return path.lexically_normal(); }

}  // namespace

// try_lock enters the path in `locked_` before it creates this object, and the destructor takes it
// out again. The destructor needs the mutex, so a lock must not be destroyed by a thread that
// holds it, nor after the file system is gone.
class MemoryFileSystem::Lock final : public FileLock {
 public:
  Lock(MemoryFileSystem& files, fs::path path) : files_(files), path_(std::move(path)) {}
  ~Lock() override {
    std::lock_guard guard(files_.mutex_);
    files_.locked_.erase(path_);
  }

 private:
  MemoryFileSystem& files_;
  fs::path path_;
};

// Buffers nothing: each write goes straight into the stored file, so the bytes can be read before
// finish, which has nothing left to do.
class MemoryFileSystem::Writer final : public FileWriter {
 public:
  Writer(MemoryFileSystem& files, fs::path path) : files_(files), path_(std::move(path)) {}
  Status write(std::string_view bytes) override { return files_.append(path_, bytes); }
  Status finish() override { return ok_status(); }

 private:
  MemoryFileSystem& files_;
  fs::path path_;
};

// Zero lifts the failure again. Only write_file looks at this value, so put, rename, remove_file
// and the folder operations still work while it is set.
void MemoryFileSystem::fail_writes_with(int errnum) {
  std::lock_guard lock(mutex_);
  write_error_ = errnum;
}

void MemoryFileSystem::set_running_processes(std::set<long> pids) {
  std::lock_guard lock(mutex_);
  running_ = std::move(pids);
}

// Bypasses write_file, so a test can place files even while writes are set to fail.
void MemoryFileSystem::put(const fs::path& path, std::string bytes, unsigned mode) {
  std::lock_guard lock(mutex_);
  static_cast<void>(make_folders(normal(path).parent_path(), kPrivateFolderMode));
  files_[normal(path)] = File{std::move(bytes), mode};
}

// Returns a copy, which stays valid after the mutex is released and does not follow later writes.
std::optional<MemoryFileSystem::File> MemoryFileSystem::file(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  auto found = files_.find(normal(path));
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

std::optional<unsigned> MemoryFileSystem::folder_mode(const fs::path& folder) const {
  std::lock_guard lock(mutex_);
  auto found = folders_.find(normal(folder));
  if (found == folders_.end()) return std::nullopt;
  return found->second;
}

// The empty path is the parent of a bare name such as "a.txt". It and the root count as present
// without an entry, which also ends the recursion in make_folders.
bool MemoryFileSystem::has_folder(const fs::path& folder) const {
  return folder.empty() || folder == folder.root_path() || folders_.contains(folder);
}

// Climbs to the nearest existing folder, then records the missing ones on the way back: with only
// "/a" present, "/a/b/c" adds "/a/b" and then "/a/b/c". A file in the way is met during the climb,
// so that failure records nothing. Folders that already exist keep their mode.
Status MemoryFileSystem::make_folders(const fs::path& folder, unsigned mode) {
  if (has_folder(folder)) return ok_status();
  if (files_.contains(folder)) return os_error(ENOTDIR);
  if (Status parent = make_folders(folder.parent_path(), mode); !parent.ok()) return parent;
  folders_[folder] = mode;
  return ok_status();
}

// The set error comes first, so a write that fails that way leaves no new folders behind. Both
// bytes and mode are replaced; a caller that wants to keep the old mode must look it up and pass
// it in.
Status MemoryFileSystem::write_file(const fs::path& path, std::string bytes, unsigned mode, bool folders) {
  if (write_error_ != 0) return os_error(write_error_);
  if (folders_.contains(path)) return os_error(EISDIR);
  if (folders) {
    if (Status made = make_folders(path.parent_path(), kPrivateFolderMode); !made.ok()) return made;
  } else if (!has_folder(path.parent_path())) {
    return os_error(ENOENT);
  }
  files_[path] = File{std::move(bytes), mode};
  return ok_status();
}

// The pieces are joined before the mutex is taken and stored in one step under it, so a reader
// sees the old or the new text but no mixture.
Status MemoryFileSystem::write_atomically(const fs::path& target, std::span<const std::string_view> pieces) {
  std::string bytes;
  for (std::string_view piece : pieces) bytes += piece;
  std::lock_guard lock(mutex_);
  return write_file(normal(target), std::move(bytes), kPrivateFileMode, true);
}

Status MemoryFileSystem::create_exclusively(const fs::path& target, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  // An existing file is left untouched and counts as success, even while writes are set to fail.
  if (files_.contains(normal(target))) return ok_status();
  return write_file(normal(target), std::string(bytes), kPrivateFileMode, true);
}

Status MemoryFileSystem::save_user_file(const fs::path& path, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  auto existing = files_.find(normal(path));
  // A new file gets 0644, and an existing one keeps its mode. Unlike write_atomically, this does
  // not create a missing parent folder.
  const unsigned mode = existing == files_.end() ? 0644 : existing->second.mode;
  return write_file(normal(path), std::string(bytes), mode, false);
}

// The limit is inclusive: with `max_bytes` 4, a file of 4 bytes is read and one of 5 gives
// kTooLarge without any bytes. For a folder only the error text is set, and the outcome keeps its
// default.
FileRead MemoryFileSystem::read_file(const fs::path& path, std::uint64_t max_bytes, bool) {
  std::lock_guard lock(mutex_);
  FileRead read;
  if (folders_.contains(normal(path))) {
    read.error = os_error_text(EISDIR);
    return read;
  }
  auto found = files_.find(normal(path));
  if (found == files_.end()) {
    read.outcome = FileRead::Outcome::kNotFound;
    read.error = os_error_text(ENOENT);
  } else if (found->second.bytes.size() > max_bytes) {
    read.outcome = FileRead::Outcome::kTooLarge;
  } else {
    read.outcome = FileRead::Outcome::kRead;
    read.bytes = found->second.bytes;
  }
  return read;
}

// Rewrites the whole file through write_file, so the set error applies to each append. Lookup and
// store share one lock, which keeps concurrent appends from losing each other's bytes.
Status MemoryFileSystem::append(const fs::path& path, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  auto found = files_.find(normal(path));
  std::string content = found == files_.end() ? std::string() : found->second.bytes;
  const unsigned mode = found == files_.end() ? kPrivateFileMode : found->second.mode;
  return write_file(normal(path), content + std::string(bytes), mode, false);
}

// Opening already creates the file or empties an existing one, before the first write.
Result<std::unique_ptr<FileWriter>> MemoryFileSystem::open_for_writing(const fs::path& path) {
  std::lock_guard lock(mutex_);
  if (Status made = write_file(normal(path), std::string(), kPrivateFileMode, false); !made.ok())
    return made.error_value();
  return std::unique_ptr<FileWriter>(std::make_unique<Writer>(*this, normal(path)));
}

// Lists direct children only, files before folders: for "/a" the file "/a/b" appears as "b", but
// "/a/c/d" does not appear.
Result<std::vector<FolderEntry>> MemoryFileSystem::list_folder(const fs::path& folder) {
  std::lock_guard lock(mutex_);
  const fs::path where = normal(folder);
  if (!has_folder(where)) return os_error(files_.contains(where) ? ENOTDIR : ENOENT);
  std::vector<FolderEntry> entries;
  for (const auto& [path, file] : files_) {
    if (path.parent_path() == where) {
      entries.push_back({path.filename().string(), FolderEntry::Kind::kFile, file.bytes.size()});
    }
  }
  for (const auto& [path, mode] : folders_) {
    if (path.parent_path() == where) entries.push_back({path.filename().string(), FolderEntry::Kind::kFolder, 0});
  }
  return entries;
}

Result<FileInfo> MemoryFileSystem::describe(const fs::path& path, bool) {
  std::lock_guard lock(mutex_);
  if (auto found = files_.find(normal(path)); found != files_.end()) {
    return FileInfo{FolderEntry::Kind::kFile, found->second.bytes.size(), found->second.mode, true};
  }
  if (auto found = folders_.find(normal(path)); found != folders_.end()) {
    return FileInfo{FolderEntry::Kind::kFolder, 0, found->second, true};
  }
  return os_error(ENOENT);
}

bool MemoryFileSystem::exists(const fs::path& path) {
  std::lock_guard lock(mutex_);
  return files_.contains(normal(path)) || has_folder(normal(path));
}

// Does not check that the path exists. A relative path is taken from the root, so "a/../b" gives
// "/b".
Result<fs::path> MemoryFileSystem::real_path(const fs::path& path) {
  if (path.empty()) return os_error(ENOENT);
  return normal(fs::path("/") / path);
}

Status MemoryFileSystem::create_folder(const fs::path& folder, unsigned mode) {
  std::lock_guard lock(mutex_);
  const fs::path where = normal(folder);
  if (auto found = folders_.find(where); found != folders_.end()) {
    // An existing folder can only lose permission bits here: 0755 with `mode` 0700 becomes 0700,
    // while 0700 with 0755 stays 0700.
    found->second &= mode;
    return ok_status();
  }
  return make_folders(where, mode);
}

Status MemoryFileSystem::set_mode(const fs::path& path, unsigned mode) {
  std::lock_guard lock(mutex_);
  if (auto found = files_.find(normal(path)); found != files_.end()) {
    found->second.mode = mode;
    return ok_status();
  }
  if (auto found = folders_.find(normal(path)); found != folders_.end()) {
    found->second = mode;
    return ok_status();
  }
  return os_error(ENOENT);
}

// A missing file counts as removed; only a folder is refused.
Status MemoryFileSystem::remove_file(const fs::path& path) {
  std::lock_guard lock(mutex_);
  if (folders_.contains(normal(path))) return os_error(EISDIR);
  files_.erase(normal(path));
  return ok_status();
}

Status MemoryFileSystem::rename(const fs::path& from, const fs::path& to) {
  std::lock_guard lock(mutex_);
  auto found = files_.find(normal(from));
  if (found == files_.end()) return os_error(ENOENT);
  File moved = std::move(found->second);
  // The old entry goes before the new one is stored, so renaming a file to its own path keeps it.
  // A file already at the target is replaced.
  files_.erase(found);
  files_[normal(to)] = std::move(moved);
  return ok_status();
}

bool MemoryFileSystem::process_alive(long pid) {
  std::lock_guard lock(mutex_);
  return pid == kOwnProcessId || running_.contains(pid);
}

// Never waits. A path that is already locked gives a successful result holding a null pointer, so
// callers must look at `busy`. The path need not name an existing file.
Result<std::unique_ptr<FileLock>> MemoryFileSystem::try_lock(const fs::path& path, bool* busy) {
  std::lock_guard lock(mutex_);
  *busy = !locked_.insert(normal(path)).second;
  if (*busy) return std::unique_ptr<FileLock>();
  return std::unique_ptr<FileLock>(std::make_unique<Lock>(*this, normal(path)));
}

}  // namespace qorvex
