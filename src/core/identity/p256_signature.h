// Deterministic ECDSA signatures over P-256 with SHA-256.
#pragma once

#include "core/crypto/digest.h"
#include "core/identity/p256_key.h"
#include "base/result.h"

#include <string>
#include <string_view>

namespace qorvex {

struct P256Signature {
  P256Scalar::Bytes r{};
  P256Scalar::Bytes s{};
};

// Signs a SHA-256 digest with the nonce of RFC 6979, so one key and one digest always
// give the same (r, s). s is left as computed (not folded into the lower half). Fails
// only when the arithmetic library does.
Result<P256Signature> sign_digest(const P256Scalar& key, const Sha256& digest);

// The DER ECDSA-Sig-Value: SEQUENCE { INTEGER r, INTEGER s }, at most 72 bytes.
Result<std::string> signature_der(const P256Signature& signature);

// SHA-256 of `message`, signed, in DER.
Result<std::string> sign_message_der(const P256Scalar& key, std::string_view message);

}  // namespace qorvex
