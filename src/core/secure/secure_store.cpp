#include "core/secure/secure_store.h"

#include "platform/files.h"

#include <cerrno>
#include <sys/stat.h>

namespace qorvex {

SecureStore::SecureStore(DataFolders& folders, DataProtector& protector, std::string entropy)
    : folders_(folders), protector_(protector), entropy_(std::move(entropy)) {}

Status check_vault_item_name(std::string_view name) {
  const Error invalid{"SECRET_INVALID_ACCOUNT"};
  if (name.empty() || name.size() > kMaxVaultItemName) return invalid;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return invalid;
  }
  return ok_status();
}

Result<std::filesystem::path> vault_file_path(SecureStore& store, std::string_view name) {
  if (auto st = check_vault_item_name(name); !st) return st.error_value();
  auto folder = store.folders().vault_dir();
  if (!folder) return folder.error_value();
  return join_file_name(*folder, std::string(name) + ".bin");
}

Result<std::string> dpapi_protect(DataProtector& protector, std::string_view plain, std::string_view entropy) {
  return protector.protect(plain, entropy);
}

Result<std::string> dpapi_unprotect(DataProtector& protector, std::string_view blob, std::string_view entropy) {
  return protector.unprotect(blob, entropy);
}

Status secure_write(SecureStore& store, std::string_view name, std::string_view plain) {
  auto path = vault_file_path(store, name);
  if (!path) return path.error_value();
  auto blob = dpapi_protect(store.protector(), plain, store.entropy());
  if (!blob) return blob.error_value();
  if (auto st = atomic_write(*path, *blob); !st) return make_error("SECRET_WRITE_FAILED", st.error());
  return ok_status();
}

Result<std::optional<std::string>> secure_read(SecureStore& store, std::string_view name) {
  auto path = vault_file_path(store, name);
  if (!path) return path.error_value();
  int os_error = 0;
  auto blob = read_whole_file(*path, &os_error);
  if (!blob) {
    if (os_error == ENOENT) return std::optional<std::string>();
    return make_error("SECRET_UNAVAILABLE", blob.error());
  }
  auto plain = dpapi_unprotect(store.protector(), *blob, store.entropy());
  if (!plain) return plain.error_value();
  return std::optional<std::string>(std::move(*plain));
}

bool secure_exists(SecureStore& store, std::string_view name) {
  auto path = vault_file_path(store, name);
  if (!path) return false;
  struct stat info {};
  return ::stat(path->c_str(), &info) == 0;
}

Status reject_native_only(std::string_view name) {
  if (name == kNativeOnlyItem) return Error{"SECRET_NATIVE_ONLY"};
  return ok_status();
}

}  // namespace qorvex
