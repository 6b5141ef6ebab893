// The installation's identity in the vault: its id and P-256 key, created once, and
// signatures made with the key. The private key never leaves this module: callers get
// the id, the public key and signatures.
//
// "CREDENTIAL_MISSING" (the code alone) stands for every identity problem; vault errors
// ("SECRET_...") pass through unchanged. Nothing here deletes or replaces a stored item.
#pragma once

#include "base/result.h"

#include <string_view>

namespace qorvex {

class SecureStore;

inline constexpr std::string_view kInstallationIdItem = "installation-id";
inline constexpr std::string_view kInstallationKeyItem = "installation-private-key";
// Pairing state: only whether these exist counts here.
inline constexpr std::string_view kPairingCredentialItem = "pairing-credential";
inline constexpr std::string_view kPendingClaimItem = "pending-claim-request";

// The stored id as text, or null when there is none or it is not a valid id (an invalid
// id stays stored). Never creates anything.
CommandResult identity_existing_id(SecureStore& vault);

// {"id", "publicKey"}. Creates a missing id and a missing key, unless a pairing (or a
// pending claim) exists or, for the id, a key is already stored: the cloud may know this
// installation, so it must not change without notice. A creation that stopped half-way
// (id written, key not) completes on the next call. One process-wide lock covers the
// whole call, so concurrent first calls agree on one identity.
CommandResult identity_current(SecureStore& vault);

// The DER signature (standard base64) of SHA-256 over the payload's UTF-8 bytes, with the
// stored key; the same payload always gives the same text. Never creates a key.
CommandResult identity_sign(SecureStore& vault, std::string_view payload);

}  // namespace qorvex
