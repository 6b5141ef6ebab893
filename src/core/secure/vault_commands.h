// The five commands through which the front end reaches the vault. "name" (vault texts)
// and "account" (secrets) address the same items: a text written with `vault_write`
// reads back with `secret_get` as the base64 of its UTF-8 bytes, and bytes written with
// `secret_set` read back with `vault_read` when they are valid UTF-8.
//
// Each takes its already-decoded arguments, blocks for its file work, and returns its
// result or a command error; the checks run in a fixed order and only the first failure
// is reported. None of them writes to the diagnostics log.
#pragma once

#include "core/secure/secure_store.h"
#include "base/result.h"

#include <cstddef>
#include <string_view>

namespace qorvex {

// Inclusive limits in bytes: the UTF-8 length of a vault text, the decoded length of a
// secret.
inline constexpr std::size_t kMaxVaultTextBytes = 50'331'648;  // 48 MiB
inline constexpr std::size_t kMaxSecretBytes = 1'048'576;      // 1 MiB

// The item's text, or null when absent. "SECRET_CORRUPT" when the bytes are not UTF-8.
CommandResult vault_read(SecureStore& store, std::string_view name);

// Null. "SECRET_TOO_LARGE" above the text limit (tested before the name rule).
CommandResult vault_write(SecureStore& store, std::string_view name, std::string_view text);

// The item's bytes as standard base64 ("" for an empty item), or null when absent.
CommandResult secret_get(SecureStore& store, std::string_view account);

// Null. "SECRET_INVALID_VALUE" when `value` is not strict base64, then "SECRET_TOO_LARGE"
// above the secret limit, both before the name rule.
CommandResult secret_set(SecureStore& store, std::string_view account, std::string_view value);

// Null, whether or not the item existed. A removal failure: "SECRET_WRITE_FAILED: ...".
CommandResult secret_delete(SecureStore& store, std::string_view account);

}  // namespace qorvex
