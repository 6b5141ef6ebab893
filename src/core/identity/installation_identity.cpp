/*
 * Reads, creates and uses the installation's id and private key, all held as vault items.
 * identity_current is the one function that creates: under a lock it settles the id first, then
 * the key, and derives the public key from the result. The other two only read. No state is cached
 * between calls, so each call sees what the vault holds at that moment.
 */
#include "core/identity/installation_identity.h"

#include "core/identity/installation_id.h"
#include "core/identity/p256_key.h"
#include "core/identity/p256_signature.h"
#include "core/secure/secure_store.h"
#include "base/base64.h"
#include "base/error_codes.h"
#include "base/libcrypto.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace qorvex {
namespace {

Error credential_missing() { return make_error(error_code::kCredentialMissing); }

// Wipes the plain bytes of a key item when they go out of scope.
struct WipedText {
  std::string text;
  // explicit_bzero is used because a plain memset just before destruction may be optimized away.
  ~WipedText() { explicit_bzero(text.data(), text.size()); }
};

// The stored key: nullopt when the item is absent; "CREDENTIAL_MISSING" when it is
// present but no valid key; vault errors as they are.
Result<std::optional<P256Scalar>> read_stored_key(SecureStore& vault) {
  auto stored = secure_read(vault, kInstallationKeyItem);
  if (!stored) return stored.error_value();
  // Absence is a normal result, kept apart from a damaged item: only absence may lead to a new
  // key, so an unreadable one is not overwritten.
  if (!stored->has_value()) return std::optional<P256Scalar>{};
  WipedText bytes{std::move(**stored)};
  auto key = parse_stored_scalar(bytes.text);
  if (!key) return credential_missing();
  return std::optional<P256Scalar>(std::move(key));
}

Result<P256Scalar> create_key(SecureStore& vault) {
  auto key = generate_scalar();
  if (!key) return credential_missing();
  WipedText bytes{stored_form(*key)};
  // The key is handed out only after the write succeeded; otherwise the caller could publish a
  // public key whose private half is lost. `bytes` is wiped on both paths.
  if (auto written = secure_write(vault, kInstallationKeyItem, bytes.text); !written) return written.error_value();
  return key;
}

Result<std::string> create_id(SecureStore& vault) {
  auto id = new_installation_id();
  if (!id) return credential_missing();
  if (auto written = secure_write(vault, kInstallationIdItem, *id); !written) return written.error_value();
  return id;
}

bool pairing_exists(SecureStore& vault) {
  return secure_exists(vault, kPairingCredentialItem) || secure_exists(vault, kPendingClaimItem);
}

std::mutex& identity_creation_lock() {
  // Constructed on first use, which C++ makes thread-safe, and shared by all callers in the
  // process whatever vault they pass.
  static std::mutex lock;
  return lock;
}

}  // namespace

CommandResult identity_existing_id(SecureStore& vault) {
  auto stored = secure_read(vault, kInstallationIdItem);
  if (!stored) return stored.error_value();
  if (!stored->has_value()) return Json(nullptr);
  auto id = parse_stored_installation_id(**stored);
  return id ? Json(*id) : Json(nullptr);
}

CommandResult identity_current(SecureStore& vault) {
  // The library is loaded before the vault is read or written, so a system without it gets an
  // error and no half-made identity. The load error travels along as detail.
  if (auto crypto = load_libcrypto(); !crypto) return make_error(error_code::kCredentialMissing, crypto.error());
  std::lock_guard hold(identity_creation_lock());
  // Read once under the lock; the id and key decisions below rely on the same answer.
  const bool paired = pairing_exists(vault);

  auto stored_id = secure_read(vault, kInstallationIdItem);
  if (!stored_id) return stored_id.error_value();
  std::string id;
  if (!stored_id->has_value()) {
    // A key without an id means that part of an earlier identity is gone, and a new id would tie
    // the old key to a different installation.
    if (paired || secure_exists(vault, kInstallationKeyItem)) return credential_missing();
    auto created = create_id(vault);
    if (!created) return created.error_value();
    id = std::move(*created);
  } else {
    auto parsed = parse_stored_installation_id(**stored_id);
    // An id that is present but invalid is an error, not a reason to create another.
    if (!parsed) return credential_missing();
    id = std::move(*parsed);
  }

  auto stored_key = read_stored_key(vault);
  if (!stored_key) return stored_key.error_value();
  std::optional<P256Scalar> key = std::move(*stored_key);
  // Reached with a stored id or one made just above. Without a pairing, an id alone is what an
  // interrupted first call leaves, so the key is added to it.
  if (!key) {
    if (paired) return credential_missing();
    auto created = create_key(vault);
    if (!created) return created.error_value();
    key.emplace(*created);
  }

  auto public_key = public_key_base64(*key);
  if (!public_key) return public_key.error_value();
  Json identity = Json::object();
  identity["id"] = id;
  identity["publicKey"] = *public_key;
  return identity;
}

CommandResult identity_sign(SecureStore& vault, std::string_view payload) {
  if (auto crypto = load_libcrypto(); !crypto) return make_error(error_code::kCredentialMissing, crypto.error());
  // No lock is taken, since signing only reads; before the first identity_current call has stored
  // a key it fails.
  auto stored_key = read_stored_key(vault);
  if (!stored_key) return stored_key.error_value();
  if (!stored_key->has_value()) return credential_missing();
  auto der = sign_message_der(**stored_key, payload);
  if (!der) return credential_missing();
  return Json(base64_encode(*der));
}

}  // namespace qorvex
