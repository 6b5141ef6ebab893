// Deterministic ECDSA nonces for P-256 with SHA-256 (RFC 6979, section 3.2): the same key
// and digest always give the same sequence of candidates, so a signature needs no random
// source and one key and one message always give one signature.
#pragma once

#include "core/crypto/digest.h"
#include "core/identity/p256_key.h"

namespace qorvex {

class Rfc6979Nonces {
 public:
  // `digest` is the message's SHA-256. The state is wiped when the object goes away.
  Rfc6979Nonces(const P256Scalar& key, const Sha256& digest);
  ~Rfc6979Nonces();
  Rfc6979Nonces(const Rfc6979Nonces&) = delete;
  Rfc6979Nonces& operator=(const Rfc6979Nonces&) = delete;

  // The next candidate k in 1..n-1. The first call gives the nonce of the signature; a
  // signer calls again only when that k gave r = 0 or s = 0. Fails only when the
  // library's HMAC does.
  Result<P256Scalar> next();

 private:
  using Block = P256Scalar::Bytes;  // one HMAC-SHA256 output, the size of a scalar
  bool mac(std::initializer_list<std::pair<const unsigned char*, std::size_t>> parts, Block& out) const;

  Block k_{};
  Block v_{};
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace qorvex
