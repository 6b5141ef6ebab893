// The installation's P-256 private key: how it is stored (a big-endian scalar), how a
// fresh one is drawn, and the public key's SubjectPublicKeyInfo encoding.
#pragma once

#include "base/result.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

// A private scalar as 32 big-endian bytes, always in 1..n-1 (n the group order) once
// built by the functions below. The bytes are overwritten with zeros when the object
// goes away, copies included.
class P256Scalar {
 public:
  static constexpr std::size_t kSize = 32;
  using Bytes = std::array<unsigned char, kSize>;

  explicit P256Scalar(const Bytes& bytes) : bytes_(bytes) {}
  P256Scalar(const P256Scalar& other) = default;
  P256Scalar& operator=(const P256Scalar& other) = default;
  ~P256Scalar();

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The bytes as a scalar; nullopt when their value is not in 1..n-1.
std::optional<P256Scalar> scalar_from_bytes(const P256Scalar::Bytes& bytes);

// The key as it is stored: 32 bytes are the scalar, 24 to 31 bytes its low-order bytes
// (zeros go in front). Any other length, zero, or a value not below the group order is
// no key (nullopt).
std::optional<P256Scalar> parse_stored_scalar(std::string_view stored);

// A fresh scalar from the system's random source, drawn again until it is a valid key.
// Fails only when the random source does.
Result<P256Scalar> generate_scalar();

// The stored form: the scalar's 32 big-endian bytes. Callers wipe the text after use.
std::string stored_form(const P256Scalar& scalar);

inline constexpr std::size_t kP256SpkiSize = 91;

// The DER SubjectPublicKeyInfo (id-ecPublicKey on prime256v1, uncompressed point) of the
// scalar's public key: always 91 bytes. Fails only when the arithmetic library does.
Result<std::string> public_key_spki(const P256Scalar& scalar);

// The SubjectPublicKeyInfo as standard base64 (124 characters); any failure reads
// "CREDENTIAL_MISSING", the identity's one error code.
Result<std::string> public_key_base64(const P256Scalar& scalar);

}  // namespace qorvex
