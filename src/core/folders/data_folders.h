// The program's folders inside the per-user application data folders.
#pragma once

#include "base/result.h"
#include "platform/app_folders.h"
#include "platform/file_system.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

namespace qorvex {

// The folder of the key-value documents, inside the roaming folder.
inline constexpr char kStoreFolderName[] = "store";

// Resolves and creates the application data folders, on the file system the program's
// files live on. The two root folders are resolved again on every call (and created when
// missing); the "store", "vault" and "Diagnostics" folders inside the roaming one are
// resolved once, under one lock, and then kept for the life of the process without
// checking them again. A failed resolution is not kept, so the next call tries again.
// All methods may be called from any thread.
//
// Every folder is the user's alone (mode 0700): one found wider is narrowed when it is
// resolved. Opening a sub-folder removes the temporary files that writers which died
// half-way left in it.
//
// Errors: "PATH_UNAVAILABLE: <reason>" when a root folder cannot be named or created;
// a sub-folder that cannot be created gives its owner's code (see each method).
class DataFolders {
 public:
  DataFolders(AppFolders& folders, FileSystem& files);
  DataFolders(const DataFolders&) = delete;
  DataFolders& operator=(const DataFolders&) = delete;

  FileSystem& files() { return files_; }

  // The roaming application data folder, existing.
  Result<std::filesystem::path> ensure_app_data_dir();
  // The local application data folder, existing.
  Result<std::filesystem::path> ensure_app_local_data_dir();

  // Narrows the two root folders and the folders directly inside them to mode 0700 where
  // they exist and grant more (made by an older version, or by hand). Creates nothing and
  // never fails: a folder that cannot be narrowed is left as it is. Run once at start.
  void narrow_existing_folders();

  // "store" in the roaming folder, existing; creation failure: "STORE_UNAVAILABLE: ...".
  Result<std::filesystem::path> store_dir();
  // "vault" in the roaming folder, existing; creation failure: "SECRET_UNAVAILABLE: ...".
  Result<std::filesystem::path> vault_dir();
  // "Diagnostics" in the roaming folder, existing; creation failure: "PATH_UNAVAILABLE: ...".
  Result<std::filesystem::path> diagnostics_dir();

 private:
  Result<std::filesystem::path> cached_subfolder(std::optional<std::filesystem::path>& cache,
                                                 const char* name, std::string_view unavailable_code);

  Result<std::filesystem::path> ensure_root(Result<std::filesystem::path> resolved);

  AppFolders& folders_;
  FileSystem& files_;
  std::mutex mutex_;
  std::optional<std::filesystem::path> store_;
  std::optional<std::filesystem::path> vault_;
  std::optional<std::filesystem::path> diagnostics_;
};

}  // namespace qorvex
