/*
 * Hands out private per-user folders, creating them as needed. The sub-folder getters share one
 * path: take the lock, return the kept path or build it on the freshly ensured roaming root, clean
 * out leftovers, then keep it. The start-up narrowing goes round that path and its lock, because
 * it must not create anything.
 */
#include "core/folders/data_folders.h"

#include "platform/file_system.h"
#include "platform/files.h"
#include "base/error_codes.h"

#include <system_error>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

}  // namespace

DataFolders::DataFolders(AppFolders& folders, FileSystem& files) : folders_(folders), files_(files) {}

Result<fs::path> DataFolders::ensure_root(Result<fs::path> resolved) {
  if (!resolved.ok()) return make_error(error_code::kPathUnavailable, resolved.error());
  if (Status made = files_.create_folder(*resolved, kPrivateFolderMode); !made.ok()) {
    return make_error(error_code::kPathUnavailable, made.error());
  }
  return std::move(resolved).value();
}

Result<fs::path> DataFolders::ensure_app_data_dir() { return ensure_root(folders_.roaming_data_dir()); }

Result<fs::path> DataFolders::ensure_app_local_data_dir() { return ensure_root(folders_.local_data_dir()); }

void DataFolders::narrow_existing_folders() {
  for (auto root : {folders_.roaming_data_dir(), folders_.local_data_dir()}) {
    // The existence test has to come first, since the create_folder call that narrows a folder
    // would also make a missing one.
    if (!root.ok() || !files_.exists(*root)) continue;
    static_cast<void>(files_.create_folder(*root, kPrivateFolderMode));
    auto entries = files_.list_folder(*root);
    if (!entries.ok()) continue;
    for (const FolderEntry& entry : *entries) {
      // Plain files are passed over, and deeper levels are not visited.
      if (entry.kind != FolderEntry::Kind::kFolder) continue;
      static_cast<void>(files_.create_folder(join_file_name(*root, entry.name), kPrivateFolderMode));
    }
  }
}

Result<fs::path> DataFolders::store_dir() { return cached_subfolder(store_, kStoreFolderName, error_code::kStoreUnavailable); }

Result<fs::path> DataFolders::vault_dir() { return cached_subfolder(vault_, "vault", error_code::kSecretUnavailable); }

Result<fs::path> DataFolders::diagnostics_dir() {
  return cached_subfolder(diagnostics_, "Diagnostics", error_code::kPathUnavailable);
}

Result<fs::path> DataFolders::cached_subfolder(std::optional<fs::path>& cache, const char* name,
                                               std::string_view unavailable_code) {
  // Held while the folder is created, so concurrent first calls create it once.
  std::lock_guard lock(mutex_);
  if (cache) return *cache;
  auto root = ensure_app_data_dir();
  // A root failure keeps its own PATH_UNAVAILABLE code; unavailable_code covers only the
  // sub-folder, so vault_dir() can report either.
  if (!root.ok()) return root.error_value();
  const fs::path dir = join_file_name(*root, name);
  if (Status made = files_.create_folder(dir, kPrivateFolderMode); !made.ok()) {
    return make_error(unavailable_code, made.error());
  }
  // Done before the path is kept or returned, so no caller that got the folder from this object
  // can already be writing a temporary file there.
  remove_abandoned_temporaries(files_, dir);
  cache = dir;
  return dir;
}

}  // namespace qorvex
