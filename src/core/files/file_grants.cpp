/*
 * Keeps one set of normalised absolute paths for each kind of access, so a file opened for reading
 * is not thereby writable.
 */
#include "core/files/file_grants.h"

namespace qorvex {

void FileGrants::grant(const std::filesystem::path& path, Access access) {
  if (!path.is_absolute()) return;
  std::lock_guard lock(mutex_);
  (access == Access::Read ? readable_ : writable_).insert(path.lexically_normal());
}

bool FileGrants::allows(const std::filesystem::path& path, Access access) const {
  if (!path.is_absolute()) return false;
  std::lock_guard lock(mutex_);
  const auto& granted = access == Access::Read ? readable_ : writable_;
  // A grant for "/a/c.txt" also matches "/a/b/../c.txt".
  return granted.count(path.lexically_normal()) != 0;
}

}  // namespace qorvex
