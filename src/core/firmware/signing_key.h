// The firmware signer's Ed25519 public key and the signature check of firmware images.
#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace qorvex {

// The key this build trusts, as 44 characters of standard base64 (a build setting). The
// default build carries a placeholder that is no curve point, so every check fails with
// the signing-key error until a build supplies the real key.
std::string_view firmware_signing_key();

// Whether 32 bytes are the encoding of a point of edwards25519 (RFC 8032, 5.1.3): the
// y coordinate below 2^255 - 19 and x recoverable with the given sign.
bool is_ed25519_point(std::string_view key);

// Decodes a base64 public key: it must decode strictly to 32 bytes that encode a curve
// point. The error text says which of these failed.
Result<std::string> decode_signing_key(std::string_view base64);

// Ed25519 verification (RFC 8032) of `message` against a 32-byte key and a 64-byte
// signature. False for any malformed input.
bool ed25519_verify(std::string_view public_key, std::string_view message, std::string_view signature);

}  // namespace qorvex
