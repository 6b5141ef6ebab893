/*
 * Builds the OpenSSL numbers and the curve group that signing and nonce derivation work with; a
 * failure comes back as an empty handle, so callers test each handle before use.
 */
#include "core/identity/p256_math.h"

#include <openssl/obj_mac.h>

namespace qorvex::p256 {

Bn secret_bn() {
  Bn bn(BN_secure_new());
  if (bn) BN_set_flags(bn.get(), BN_FLG_CONSTTIME);
  return bn;
}

Group new_group() { return Group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1)); }

Bn group_order(const EC_GROUP* group) {
  const BIGNUM* order = EC_GROUP_get0_order(group);
  return Bn(order != nullptr ? BN_dup(order) : nullptr);
}

Bn secret_from_bytes(const unsigned char* bytes, std::size_t size) {
  Bn bn = secret_bn();
  // BN_bin2bn fills the number it is given, so the constant-time flag set by secret_bn stays on.
  if (!bn || BN_bin2bn(bytes, static_cast<int>(size), bn.get()) == nullptr) return nullptr;
  return bn;
}

}  // namespace qorvex::p256
