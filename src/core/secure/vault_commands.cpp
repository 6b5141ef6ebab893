/*
 * Carries out the front end's vault and secret commands on the secure store. The vault pair passes
 * UTF-8 text as it is, while the secret commands carry arbitrary bytes as base64. Each refuses the
 * native-only item before it touches the store. A JSON null means "no such item" from a read and
 * plain success from a change. Both families share one set of names and files, so either can reach
 * what the other wrote.
 */
#include "core/secure/vault_commands.h"

#include "base/base64.h"
#include "platform/files.h"
#include "base/utf8.h"
#include "base/base64.h"
#include "base/error_codes.h"
#include "base/utf8.h"

namespace qorvex {

CommandResult vault_read(SecureStore& store, std::string_view name) {
  if (auto st = reject_native_only(name); !st) return st.error_value();
  auto plain = secure_read(store, name);
  if (!plain) return plain.error_value();
  if (!plain->has_value()) return Json(nullptr);
  const std::string& bytes = **plain;
  // If repairing the text changes it, the bytes were not valid UTF-8, for example a lone FF byte
  // stored through secret_set. That is reported as an error, since returning the repaired text
  // would hand back altered data.
  if (to_valid_utf8(bytes) != bytes) return make_error(error_code::kSecretCorrupt);
  return Json(bytes);
}

CommandResult vault_write(SecureStore& store, std::string_view name, std::string_view text) {
  if (auto st = reject_native_only(name); !st) return st.error_value();
  if (text.size() > kMaxVaultTextBytes) return make_error(error_code::kSecretTooLarge);
  if (auto st = secure_write(store, name, text); !st) return st.error_value();
  return Json(nullptr);
}

CommandResult secret_get(SecureStore& store, std::string_view account) {
  if (auto st = reject_native_only(account); !st) return st.error_value();
  auto plain = secure_read(store, account);
  if (!plain) return plain.error_value();
  if (!plain->has_value()) return Json(nullptr);
  return Json(base64_encode(**plain));
}

CommandResult secret_set(SecureStore& store, std::string_view account, std::string_view value) {
  if (auto st = reject_native_only(account); !st) return st.error_value();
  auto bytes = base64_decode_strict(value);
  if (!bytes) return make_error(error_code::kSecretInvalidValue);
  // The limit counts decoded bytes, not base64 characters: four characters of `value` stand for at
  // most three bytes.
  if (bytes->size() > kMaxSecretBytes) return make_error(error_code::kSecretTooLarge);
  if (auto st = secure_write(store, account, *bytes); !st) return st.error_value();
  return Json(nullptr);
}

CommandResult secret_delete(SecureStore& store, std::string_view account) {
  if (auto st = reject_native_only(account); !st) return st.error_value();
  // Deleting needs only the path and never opens the blob, so an item that can no longer be
  // unprotected can still be removed.
  auto path = vault_file_path(store, account);
  if (!path) return path.error_value();
  if (auto st = store.files().remove_file(*path); !st) return make_error(error_code::kSecretWriteFailed, st.error());
  return Json(nullptr);
}

}  // namespace qorvex
