/*
 * Keeps small secrets as one protected file per item, with the item's name bound into the entropy.
 * Reading, writing and the existence test all get their path from vault_file_path, which checks
 * the name before it builds anything. A write protects the bytes and then replaces the file; a
 * read unprotects them and, if that fails, tries the older unbound form. Failures to read or write
 * the file are wrapped in the vault's own error codes, while protector errors pass through
 * unchanged.
 */
#include "core/secure/secure_store.h"

#include "platform/files.h"
#include "base/error_codes.h"

#include <cstdint>
#include <limits>

namespace qorvex {

SecureStore::SecureStore(DataFolders& folders, DataProtector& protector, std::string entropy)
    : folders_(folders), protector_(protector), entropy_(std::move(entropy)) {}

Status check_vault_item_name(std::string_view name) {
  const Error invalid = make_error(error_code::kSecretInvalidAccount);
  if (name.empty() || name.size() > kMaxVaultItemName) return invalid;
  for (const char c : name) {
    // Letting no dot or slash through keeps the joined path inside the vault folder: "../x" is
    // refused at its first character. Upper case is refused too, so names cannot differ by case
    // alone.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return invalid;
  }
  return ok_status();
}

std::string item_entropy(std::string_view entropy, std::string_view name) {
  // Item names never hold a NUL byte, so no two (entropy, name) pairs give one text.
  std::string bound(entropy);
  // The NUL is appended as a char because a string literal starting with it would count as empty.
  // Entropy "E" and name "note" give E, one zero byte, then item:note.
  bound += '\0';
  bound += "item:";
  bound += name;
  return bound;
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
  // Protection comes before the file is touched, so a failure here leaves the old item as it was.
  auto blob = dpapi_protect(store.protector(), plain, item_entropy(store.entropy(), name));
  if (!blob) return blob.error_value();
  if (auto st = store.files().write_atomically(*path, *blob); !st) {
    return make_error(error_code::kSecretWriteFailed, st.error());
  }
  return ok_status();
}

Result<std::optional<std::string>> secure_read(SecureStore& store, std::string_view name) {
  auto path = vault_file_path(store, name);
  if (!path) return path.error_value();
  FileRead blob = store.files().read_file(*path, std::numeric_limits<std::uint64_t>::max());
  // Only a missing file counts as no item. Other read failures must stay errors, or a caller could
  // take an unreadable secret for an absent one.
  if (blob.outcome == FileRead::Outcome::kNotFound) return std::optional<std::string>();
  if (!blob.ok()) return make_error(error_code::kSecretUnavailable, blob.error);
  auto plain = dpapi_unprotect(store.protector(), blob.bytes, item_entropy(store.entropy(), name));
  if (plain) return std::optional<std::string>(std::move(*plain));
  // An item written before items were bound to their names opens with the vault's bare
  // entropy; it is written again in the bound form, so it is taken this way only once.
  auto legacy = dpapi_unprotect(store.protector(), blob.bytes, store.entropy());
  // When both attempts fail, the error reported is the one from the bound form.
  if (!legacy) return plain.error_value();
  static_cast<void>(secure_write(store, name, *legacy));  // a failed upgrade leaves the old file readable
  return std::optional<std::string>(std::move(*legacy));
}

bool secure_exists(SecureStore& store, std::string_view name) {
  auto path = vault_file_path(store, name);
  if (!path) return false;
  return store.files().exists(*path);
}

Status reject_native_only(std::string_view name) {
  if (name == kNativeOnlyItem) return make_error(error_code::kSecretNativeOnly);
  return ok_status();
}

}  // namespace qorvex
