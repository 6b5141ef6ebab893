#include "core/folders/data_folders.h"

#include "platform/files.h"

#include <system_error>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// Creates `dir` and its missing ancestors. A folder this call creates is made private to
// the user, since it will hold the user's documents and protected items.
Result<fs::path> create_folder(const fs::path& dir, const char* code) {
  std::error_code ec;
  const bool created = fs::create_directories(dir, ec);
  if (ec) return make_error(code, os_error_text(ec));
  if (created) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  return dir;
}

Result<fs::path> ensure_root(Result<fs::path> resolved) {
  if (!resolved.ok()) return make_error("PATH_UNAVAILABLE", resolved.error());
  return create_folder(*resolved, "PATH_UNAVAILABLE");
}

}  // namespace

DataFolders::DataFolders(AppFolders& folders) : folders_(folders) {}

Result<fs::path> DataFolders::ensure_app_data_dir() { return ensure_root(folders_.roaming_data_dir()); }

Result<fs::path> DataFolders::ensure_app_local_data_dir() { return ensure_root(folders_.local_data_dir()); }

Result<fs::path> DataFolders::store_dir() { return cached_subfolder(store_, "store", "STORE_UNAVAILABLE"); }

Result<fs::path> DataFolders::vault_dir() { return cached_subfolder(vault_, "vault", "SECRET_UNAVAILABLE"); }

Result<fs::path> DataFolders::diagnostics_dir() {
  return cached_subfolder(diagnostics_, "Diagnostics", "PATH_UNAVAILABLE");
}

Result<fs::path> DataFolders::cached_subfolder(std::optional<fs::path>& cache, const char* name,
                                               const char* unavailable_code) {
  // Held while the folder is created, so concurrent first calls create it once.
  std::lock_guard lock(mutex_);
  if (cache) return *cache;
  auto root = ensure_app_data_dir();
  if (!root.ok()) return root.error_value();
  auto dir = create_folder(join_file_name(*root, name), unavailable_code);
  if (dir.ok()) cache = *dir;
  return dir;
}

}  // namespace qorvex
