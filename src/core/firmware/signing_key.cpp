/*
 * Decides whether a text is a usable Ed25519 public key and whether a signature fits a message.
 * decode_signing_key undoes the base64 and then has is_ed25519_point solve the curve equation with
 * big numbers; ed25519_verify takes the raw bytes and does not repeat that test. Failed
 * allocations and library calls answer false, just as bad input does.
 */
#include "core/firmware/signing_key.h"

#include "base/base64.h"
#include "base/openssl_handles.h"

#include <memory>

namespace qorvex {
namespace {

using openssl::Bn;

Bn new_bn() { return Bn(BN_new()); }

}  // namespace

bool is_ed25519_point(std::string_view key) {
  if (key.size() != 32) return false;
  // The encoding is little-endian y with the sign of x in the top bit.
  unsigned char y_be[32];
  // BN_bin2bn reads big-endian, so key[0] goes to y_be[31], and key[31], which carries the sign
  // bit, to y_be[0].
  for (int i = 0; i < 32; ++i) y_be[31 - i] = static_cast<unsigned char>(key[i]);
  const bool x_negative = (y_be[0] & 0x80) != 0;
  // Left in place, the sign bit would add 2^255 to y, and the range test would refuse every key
  // with that bit set.
  y_be[0] &= 0x7F;

  openssl::BnCtx ctx(BN_CTX_new());
  Bn p = new_bn(), y = new_bn(), y2 = new_bn(), one = new_bn(), d = new_bn(), inv = new_bn(), u = new_bn(),
     v = new_bn(), x2 = new_bn(), e = new_bn(), t = new_bn(), num = new_bn();
  if (!ctx || !p || !y || !y2 || !one || !d || !inv || !u || !v || !x2 || !e || !t || !num) return false;

  // p = 2^255 - 19
  if (!BN_set_bit(p.get(), 255) || !BN_sub_word(p.get(), 19)) return false;
  if (!BN_bin2bn(y_be, 32, y.get())) return false;
  if (BN_cmp(y.get(), p.get()) >= 0) return false;  // not canonical

  // d = -121665 / 121666 mod p
  if (!BN_set_word(inv.get(), 121666) || !BN_mod_inverse(inv.get(), inv.get(), p.get(), ctx.get())) return false;
  // p - 121665 stands for -121665 modulo p.
  if (!BN_copy(num.get(), p.get()) || !BN_sub_word(num.get(), 121665)) return false;
  if (!BN_mod_mul(d.get(), num.get(), inv.get(), p.get(), ctx.get())) return false;

  // x^2 = (y^2 - 1) / (d y^2 + 1)
  if (!BN_one(one.get()) || !BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get())) return false;
  if (!BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get())) return false;
  if (!BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get()) ||
      !BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get()))
    return false;
  // The inverse exists for every y: d is no square modulo p while -1 is, so d y^2 + 1 is never
  // zero.
  if (!BN_mod_inverse(v.get(), v.get(), p.get(), ctx.get())) return false;
  if (!BN_mod_mul(x2.get(), u.get(), v.get(), p.get(), ctx.get())) return false;

  // For example y = 1 makes u zero: the key 01 followed by 31 zero bytes passes, but the same with
  // the top bit set does not.
  if (BN_is_zero(x2.get())) return !x_negative;  // x = 0 has no negative form
  // A square root exists iff x^2 is a quadratic residue: x2^((p-1)/2) == 1.
  if (!BN_copy(e.get(), p.get()) || !BN_sub_word(e.get(), 1) || !BN_rshift1(e.get(), e.get())) return false;
  // For a nonzero x2 the result is 1 or p - 1. When a root x exists, p - x is the other and has
  // the opposite parity, so either sign bit is valid.
  if (!BN_mod_exp(t.get(), x2.get(), e.get(), p.get(), ctx.get())) return false;
  return BN_is_one(t.get());
}

Result<std::string> decode_signing_key(std::string_view base64) {
  auto bytes = base64_decode_strict(base64);
  if (!bytes) return Error{"the key is not base64"};
  if (bytes->size() != 32) return Error{"the key is not 32 bytes"};
  if (!is_ed25519_point(*bytes)) return Error{"the key is no curve point"};
  return std::move(bytes).value();
}

bool ed25519_verify(std::string_view public_key, std::string_view message, std::string_view signature) {
  if (public_key.size() != 32 || signature.size() != 64) return false;
  openssl::Pkey key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()), public_key.size()));
  if (!key) return false;
  openssl::MdCtx ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing and takes the whole message in one
  // call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace qorvex
