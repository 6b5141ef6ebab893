// SHA-256 digests and their lower-case hexadecimal form.
#pragma once

#include "core/crypto/openssl_handles.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256(std::string_view bytes);
std::string lower_hex(const std::uint8_t* bytes, std::size_t size);
// The 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

// The SHA-256 digest of bytes added piece by piece, for a text that is never whole in
// memory. A copy goes on from where the original stands, so that two texts that begin
// alike hash their common beginning once.
class Sha256Digester {
 public:
  Sha256Digester();
  Sha256Digester(const Sha256Digester& other);
  Sha256Digester& operator=(const Sha256Digester&) = delete;

  void add(std::string_view bytes);
  // The 64 lower-case hexadecimal digits of the digest of all that was added; nothing may
  // be added after.
  std::string finish_hex();

 private:
  openssl::MdCtx context_;
  bool failed_ = false;  // the digest is then all zeros, as sha256 gives it
};

}  // namespace qorvex
