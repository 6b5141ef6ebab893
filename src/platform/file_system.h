// The file operations the program's modules use. Modules take a `FileSystem&` and never
// call the operating system for files themselves, so a test can hand in the in-memory
// fake (platform/fake/memory_file_system.h).
//
// Every method blocks the calling thread (pauses between retries included) and may be
// called from any thread. Errors are values: `Error::text` is the operating system's
// message and " (os error N)" unless a method names another text; the calling command
// puts its own code in front ("STORE_WRITE_FAILED: ...").
#pragma once

#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qorvex {

// Modes of what the program creates: its files are readable by the user alone, and so
// are its folders.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// The system's message for `errnum` followed by " (os error N)".
std::string os_error_text(int errnum);
// The same for a std::error_code; codes outside the system category give their message.
std::string os_error_text(const std::error_code& error);

// Errors that another process causes for a moment (a file held busy); worth retrying.
bool is_transient_fs_error(int errnum);

// Retries of a rename or removal that fails with a transient error: pauses of 4 ms,
// doubling up to 160 ms, while less than 3 s have passed since the first attempt.
struct RetrySchedule {
  static constexpr std::chrono::milliseconds kBudget{3000};
  static constexpr std::chrono::milliseconds kFirstPause{4};
  static constexpr std::chrono::milliseconds kMaxPause{160};
};

// The calls a retry schedule depends on. The default implementation calls the system; a
// test overrides what it needs to run the schedule without waiting, or to make a rename
// or removal fail.
class FileSystemHooks {
 public:
  virtual ~FileSystemHooks() = default;

  // Renames `from` over `to`, replacing `to`. Returns 0 or the errno of the failure.
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // Deletes a file (not a folder). Returns 0 or the errno of the failure.
  virtual int remove(const std::filesystem::path& path);
  virtual std::chrono::steady_clock::time_point now();
  virtual void sleep(std::chrono::milliseconds pause);
  // Flushes the open file `descriptor` (named `path`) to the disk, data and metadata.
  // Returns 0 or the errno of the failure. An atomic write calls it after the last byte and
  // before the rename, so the new name never points at a file the disk does not hold.
  virtual int sync_file(int descriptor, const std::filesystem::path& path);
  // Flushes the entries of `folder` to the disk after a rename into it, so the new name
  // survives a crash. Best effort: the rename has happened whether or not this works.
  virtual void sync_folder(const std::filesystem::path& folder);

  // The process-wide instance that uses the real system.
  static FileSystemHooks& system();
};

// The process id that a temporary file of an atomic write carries in its name
// ("<target>.<pid>.<counter>.tmp"), or nullopt for any other name.
std::optional<long> temporary_file_writer(std::string_view file_name);

// Outcome of a bounded read.
struct FileRead {
  enum class Outcome {
    kRead,      // `bytes` holds the whole file
    kNotFound,  // no file (or no folder) at the path
    kTooLarge,  // the file holds more than the limit; nothing beyond it was kept
    kFailed,    // `error` says why (a folder, a device, a read error, ...)
  };
  Outcome outcome = Outcome::kFailed;
  std::string bytes;
  std::string error;

  bool ok() const { return outcome == Outcome::kRead; }
};

// One entry of a folder listing.
struct FolderEntry {
  enum class Kind { kFile, kFolder, kOther };  // links are followed; kOther: dangling, pipe, ...
  std::string name;
  Kind kind = Kind::kOther;
  std::uint64_t size = 0;  // bytes, for kFile
};

// What `describe` reports about one path.
struct FileInfo {
  FolderEntry::Kind kind = FolderEntry::Kind::kOther;
  std::uint64_t size = 0;
  unsigned mode = 0;         // permission bits
  bool owned_by_us = false;  // owned by the process's effective user
};

// An exclusive lock held while the object lives; closing it releases the lock.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// A file being written piece by piece (see `FileSystem::open_for_writing`). Dropping it
// without `finish` closes the file as far as it was written, unflushed.
class FileWriter {
 public:
  virtual ~FileWriter() = default;

  // Adds `bytes` at the end of what was written.
  virtual Status write(std::string_view bytes) = 0;
  // Flushes what was written to the disk and closes the file; nothing may follow.
  virtual Status finish() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Replaces the whole content of `target` so that a reader sees the old file or the new
  // one, never a part. Missing parent folders are created (mode 0700); existing ones are
  // left as they are. The bytes go to
  // "<target>.<pid>.<counter>.tmp" (the counter is shared by the whole process), created
  // with mode 0600, are flushed to the disk, and the file is renamed over the target; the
  // folder is flushed after the rename. A rename that fails with a transient error is
  // retried on `RetrySchedule`. On failure the target keeps its previous content; a
  // failed rename removes the temporary file, a failed write or flush leaves it behind.
  // The new content is `pieces` one after the other, so that a caller holding a text in
  // parts (an edited document: views of the old text and the inserts) writes it without
  // joining it first; the pieces are only read during the call.
  virtual Status write_atomically(const std::filesystem::path& target, std::span<const std::string_view> pieces) = 0;
  Status write_atomically(const std::filesystem::path& target, std::string_view bytes) {
    return write_atomically(target, std::span<const std::string_view>(&bytes, 1));
  }

  // Writes `bytes` as a new file at `target` (mode 0600) only when no file exists there:
  // an existing target is never replaced, even by a writer racing this one, and counts
  // as success. The new file is complete on disk before its name appears.
  virtual Status create_exclusively(const std::filesystem::path& target, std::string_view bytes) = 0;

  // Saves a file of the user's: like `write_atomically`, but a link at `path` is followed
  // (the file it names is replaced and the link stays), an existing file keeps its mode
  // and is refused when the user may not write it, a folder or other non-regular file is
  // refused, missing folders are not created, the temporary file is hidden
  // (".<name>.<pid>.<counter>.tmp"), and the bytes are read back and compared before the
  // rename ("verification" when they differ). The temporary file never outlives a
  // failure.
  virtual Status save_user_file(const std::filesystem::path& path, std::string_view bytes) = 0;

  // Reads the regular file at `path` when it holds at most `max_bytes` bytes; never holds
  // more than that, also when the file grows while it is read. All bytes come through the
  // one open file whose kind was checked. Devices, pipes and sockets are refused without
  // waiting for them. Links are followed unless `follow_links` is false: then a link as
  // the last component fails (kFailed).
  virtual FileRead read_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                             bool follow_links = true) = 0;

  // Appends `bytes` to the end of the file, creating it (mode 0600) when missing.
  virtual Status append(const std::filesystem::path& path, std::string_view bytes) = 0;

  // Opens a new, empty file at `path` (mode 0600; an existing file there is emptied and
  // narrowed to that mode) to be written piece by piece. A link as the last component is
  // refused. The caller owns the writer.
  virtual Result<std::unique_ptr<FileWriter>> open_for_writing(const std::filesystem::path& path) = 0;

  // The entries of `folder` in no particular order, without "." and "..". A listing that
  // fails half-way fails whole.
  virtual Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) = 0;

  // Facts about `path`; links are followed unless `follow_links` is false. A missing path
  // is an error with the text of ENOENT; `exists` answers that question alone.
  virtual Result<FileInfo> describe(const std::filesystem::path& path, bool follow_links = true) = 0;
  virtual bool exists(const std::filesystem::path& path) = 0;

  // `path` made absolute, with every link and ".." resolved in the part that exists and
  // the rest normalised by its words.
  virtual Result<std::filesystem::path> real_path(const std::filesystem::path& path) = 0;

  // Makes `folder` exist, with missing ancestors, each created with `mode`. An existing
  // `folder` (not its ancestors) that grants more than `mode` is narrowed to it when it is
  // ours. A path that exists but is no folder is an error.
  virtual Status create_folder(const std::filesystem::path& folder, unsigned mode = kPrivateFolderMode) = 0;

  // Sets the permission bits of an existing path.
  virtual Status set_mode(const std::filesystem::path& path, unsigned mode) = 0;

  // Deletes a file (never a folder), retrying on `RetrySchedule` while it is held busy.
  // A missing file or folder counts as removed.
  virtual Status remove_file(const std::filesystem::path& path) = 0;

  // Renames once, replacing `to`; no retries.
  virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Whether the process `pid` still runs (or may run: a process we may not signal counts
  // as running).
  virtual bool process_alive(long pid) = 0;
  // This process's id, as temporary file names carry it.
  virtual long own_process_id() = 0;

  // Takes an exclusive lock on the file `path` (created 0600 when missing) without
  // waiting. nullptr with `*busy` set when another holder has it. The caller owns the lock.
  virtual Result<std::unique_ptr<FileLock>> try_lock(const std::filesystem::path& path, bool* busy) = 0;
};

// Removes from `folder` the temporary files of atomic writes whose writer process has
// ended (a sudden death between write and rename leaves them behind). Files of this
// process and of running processes, and every other name, stay. Returns how many went.
int remove_abandoned_temporaries(FileSystem& files, const std::filesystem::path& folder);

// The machine's own file system, for callers that are not handed one. Lives as long as
// the process.
FileSystem& system_file_system();

}  // namespace qorvex
