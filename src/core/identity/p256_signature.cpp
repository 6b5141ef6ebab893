/*
 * Computes ECDSA signatures over P-256 and encodes them as DER. A message is hashed, the digest is
 * signed with a nonce drawn from Rfc6979Nonces, and the resulting pair of fixed-width numbers
 * becomes an ASN.1 sequence. The signing step keeps its numbers in owning handles, so an early
 * return releases them. Each step folds its library failures into one error text of its own.
 */
#include "core/identity/p256_signature.h"

#include "core/identity/p256_math.h"
#include "core/identity/rfc6979_nonce.h"


namespace qorvex {
namespace {

bool to_bytes(const BIGNUM* value, P256Scalar::Bytes& out) {
  // BN_bn2binpad fills the full width with leading zeros and returns -1 when the value does not
  // fit. A value of 5 becomes 31 zero bytes and then 05, so r and s keep a fixed size.
  return BN_bn2binpad(value, out.data(), static_cast<int>(out.size())) == static_cast<int>(out.size());
}

}  // namespace

Result<P256Signature> sign_digest(const P256Scalar& key, const Sha256& digest) {
  const Error failed{"the signature cannot be computed"};
  p256::Group group = p256::new_group();
  if (!group) return failed;
  const EC_GROUP* g = group.get();
  p256::BnCtx ctx(BN_CTX_secure_new());
  p256::Bn n = p256::group_order(g);
  p256::Bn d = p256::secret_from_bytes(key.bytes().data(), key.bytes().size());
  // The digest has exactly as many bits as the order, so it is used whole.
  p256::Bn e(BN_bin2bn(digest.data(), static_cast<int>(digest.size()), nullptr));
  p256::Bn n_minus_2(BN_new());
  p256::Bn r(BN_new()), s(BN_new());
  p256::Bn x = p256::secret_bn(), k_inverse = p256::secret_bn(), t = p256::secret_bn();
  p256::Point point(EC_POINT_new(g));
  // The handles are tested first, and || stops at the first failure, so BN_copy and BN_sub_word
  // never see a null number.
  if (!ctx || !n || !d || !e || !n_minus_2 || !r || !s || !x || !k_inverse || !t || !point ||
      BN_copy(n_minus_2.get(), n.get()) == nullptr || BN_sub_word(n_minus_2.get(), 2) != 1) {
    return failed;
  }

  Rfc6979Nonces nonces(key, digest);
  // A zero r or s asks the same generator for its next candidate. The generator must stay outside
  // the loop: a new one would start over and give the same k again.
  for (;;) {
    auto candidate = nonces.next();
    if (!candidate) return failed;
    p256::Bn k = p256::secret_from_bytes(candidate->bytes().data(), candidate->bytes().size());
    // r = x(kG) mod n
    if (!k || EC_POINT_mul(g, point.get(), k.get(), nullptr, nullptr, ctx.get()) != 1 ||
        EC_POINT_get_affine_coordinates(g, point.get(), x.get(), nullptr, ctx.get()) != 1 ||
        BN_nnmod(r.get(), x.get(), n.get(), ctx.get()) != 1) {
      return failed;
    }
    if (BN_is_zero(r.get())) continue;
    // s = k^-1 (e + r d) mod n, with k^-1 = k^(n-2) (n is prime) computed in constant time.
    if (BN_mod_exp_mont_consttime(k_inverse.get(), k.get(), n_minus_2.get(), n.get(), ctx.get(), nullptr) != 1 ||
        BN_mod_mul(t.get(), r.get(), d.get(), n.get(), ctx.get()) != 1 ||
        BN_mod_add(t.get(), t.get(), e.get(), n.get(), ctx.get()) != 1 ||
        BN_mod_mul(s.get(), k_inverse.get(), t.get(), n.get(), ctx.get()) != 1) {
      return failed;
    }
    if (BN_is_zero(s.get())) continue;
    P256Signature signature;
    if (!to_bytes(r.get(), signature.r) || !to_bytes(s.get(), signature.s)) return failed;
    return signature;
  }
}

Result<std::string> signature_der(const P256Signature& signature) {
  const Error failed{"the signature cannot be encoded"};
  const openssl::EcdsaSig sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(signature.r.data(), static_cast<int>(signature.r.size()), nullptr);
  BIGNUM* s = BN_bin2bn(signature.s.data(), static_cast<int>(signature.s.size()), nullptr);
  // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds, so this path still has to
  // free both. BN_free accepts null, which covers the case where just one was allocated.
  if (!sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return failed;
  }
  // Starting from null makes i2d_ECDSA_SIG allocate the buffer itself, which is why it is copied
  // out and then released with OPENSSL_free.
  unsigned char* der = nullptr;
  const int length = i2d_ECDSA_SIG(sig.get(), &der);
  if (length <= 0) return failed;
  std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return out;
}

Result<std::string> sign_message_der(const P256Scalar& key, std::string_view message) {
  auto signature = sign_digest(key, sha256(message));
  if (!signature) return signature.error_value();
  return signature_der(*signature);
}

}  // namespace qorvex
