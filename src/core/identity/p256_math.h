// Owning handles for OpenSSL's big numbers and P-256 points, shared by the key and the
// signature code. Numbers that hold secrets are cleared when freed.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>

#include <memory>

namespace qorvex::p256 {

struct BnFree {
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct GroupFree {
  void operator()(EC_GROUP* group) const { EC_GROUP_free(group); }
};
struct PointFree {
  void operator()(EC_POINT* point) const { EC_POINT_clear_free(point); }
};

using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;
using Group = std::unique_ptr<EC_GROUP, GroupFree>;
using Point = std::unique_ptr<EC_POINT, PointFree>;

// A new number meant for a secret (secure heap when there is one, constant-time flag set).
Bn secret_bn();
// The P-256 group; null when the library cannot build it.
Group new_group();
// The group order n, or null.
Bn group_order(const EC_GROUP* group);
// Big-endian bytes as a number (secret: constant-time flag set), or null.
Bn secret_from_bytes(const unsigned char* bytes, std::size_t size);

}  // namespace qorvex::p256
