#include "core/identity/rfc6979_nonce.h"

#include "core/identity/p256_math.h"

#include <cstring>
#include <vector>

namespace qorvex {
namespace {

// bits2octets of the digest: its value reduced once modulo n (a 256-bit value is below
// 2n), as 32 big-endian bytes.
bool reduced_digest(const Sha256& digest, P256Scalar::Bytes& out) {
  p256::Group group = p256::new_group();
  if (!group) return false;
  p256::Bn order = p256::group_order(group.get());
  p256::Bn z = p256::secret_from_bytes(digest.data(), digest.size());
  if (!order || !z) return false;
  if (BN_cmp(z.get(), order.get()) >= 0 && BN_sub(z.get(), z.get(), order.get()) != 1) return false;
  return BN_bn2binpad(z.get(), out.data(), static_cast<int>(out.size())) == static_cast<int>(out.size());
}

}  // namespace

Rfc6979Nonces::Rfc6979Nonces(const P256Scalar& key, const Sha256& digest) {
  P256Scalar::Bytes h{};
  v_.fill(0x01);
  k_.fill(0x00);
  const unsigned char zero = 0x00;
  const unsigned char one = 0x01;
  const auto& x = key.bytes();
  failed_ = !reduced_digest(digest, h) ||
            !mac({{v_.data(), v_.size()}, {&zero, 1}, {x.data(), x.size()}, {h.data(), h.size()}}, k_) ||
            !mac({{v_.data(), v_.size()}}, v_) ||
            !mac({{v_.data(), v_.size()}, {&one, 1}, {x.data(), x.size()}, {h.data(), h.size()}}, k_) ||
            !mac({{v_.data(), v_.size()}}, v_);
  explicit_bzero(h.data(), h.size());
}

Rfc6979Nonces::~Rfc6979Nonces() {
  explicit_bzero(k_.data(), k_.size());
  explicit_bzero(v_.data(), v_.size());
}

bool Rfc6979Nonces::mac(std::initializer_list<std::pair<const unsigned char*, std::size_t>> parts,
                        Block& out) const {
  std::vector<unsigned char> message;
  for (const auto& [data, size] : parts) message.insert(message.end(), data, data + size);
  Block result{};
  unsigned int length = 0;
  const bool ok = HMAC(EVP_sha256(), k_.data(), static_cast<int>(k_.size()), message.data(), message.size(),
                       result.data(), &length) != nullptr &&
                  length == result.size();
  if (ok) out = result;
  explicit_bzero(message.data(), message.size());
  explicit_bzero(result.data(), result.size());
  return ok;
}

Result<P256Scalar> Rfc6979Nonces::next() {
  const unsigned char zero = 0x00;
  for (;;) {
    if (failed_) return Error{"the nonce cannot be derived"};
    // After a candidate was handed out or refused, the state moves on before the next.
    if (started_) {
      failed_ = !mac({{v_.data(), v_.size()}, {&zero, 1}}, k_) || !mac({{v_.data(), v_.size()}}, v_);
      if (failed_) continue;
    }
    started_ = true;
    // One HMAC block holds as many bits as the order, so it is the whole candidate.
    if (!mac({{v_.data(), v_.size()}}, v_)) {
      failed_ = true;
      continue;
    }
    if (auto k = scalar_from_bytes(v_)) {
      return *k;
    }
  }
}

}  // namespace qorvex
