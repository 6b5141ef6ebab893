// The files that the user picked in this run's file dialogs. The page names a file by its
// path, and the page may run script that the user never saw (a hostile cloud answer, an
// injected link); the file commands therefore touch only a path that a dialog handed out,
// so no page can read the user's keys or overwrite a file the user did not choose.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>

namespace qorvex {

// Safe to use from any thread: dialogs grant on the main thread, commands ask on workers.
class FileGrants {
 public:
  enum class Access {
    Read,   // chosen in an open dialog
    Write,  // chosen in a save dialog
  };

  FileGrants() = default;
  FileGrants(const FileGrants&) = delete;
  FileGrants& operator=(const FileGrants&) = delete;

  // Records a path a dialog returned. Only absolute paths count; a grant lasts for the run.
  void grant(const std::filesystem::path& path, Access access);
  // Whether `path` is, after removing "." and ".." steps, a path granted for `access`.
  bool allows(const std::filesystem::path& path, Access access) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> readable_;
  std::set<std::filesystem::path> writable_;
};

}  // namespace qorvex
