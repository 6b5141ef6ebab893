/*
 * Converts the private scalar between its stored bytes, the checked P256Scalar and the public
 * key's encoding. Stored and freshly drawn bytes both go through scalar_from_bytes, so the range
 * rule lives in one place. Buffers that held key bytes are overwritten once their content has been
 * used.
 */
#include "core/identity/p256_key.h"

#include "core/identity/p256_math.h"
#include "base/base64.h"
#include "base/error_codes.h"

#include <cstring>

namespace qorvex {
namespace {

constexpr std::size_t kShortestStoredKey = 24;

// SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING (0 unused bits) } and
// the uncompressed-point marker; the 64 coordinate bytes follow.
constexpr unsigned char kSpkiHeader[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48,
                                         0xCE, 0x3D, 0x02, 0x01, 0x06, 0x08, 0x2A, 0x86, 0x48,
                                         0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};
// 27 header bytes plus two 32-byte coordinates make 91; a change to the table that alters its
// length stops the build.
static_assert(sizeof kSpkiHeader + 2 * P256Scalar::kSize == kP256SpkiSize);

// Whether 1 <= value < n for a 32-byte big-endian value.
bool in_key_range(const P256Scalar::Bytes& bytes) {
  p256::Group group = p256::new_group();
  if (!group) return false;
  p256::Bn order = p256::group_order(group.get());
  p256::Bn value = p256::secret_from_bytes(bytes.data(), bytes.size());
  // Should a library call fail and leave either number null, the answer is false, so a value that
  // could not be checked is refused.
  return order && value && !BN_is_zero(value.get()) && BN_cmp(value.get(), order.get()) < 0;
}

}  // namespace

P256Scalar::~P256Scalar() { explicit_bzero(bytes_.data(), bytes_.size()); }

std::optional<P256Scalar> scalar_from_bytes(const P256Scalar::Bytes& bytes) {
  if (!in_key_range(bytes)) return std::nullopt;
  return P256Scalar(bytes);
}

std::optional<P256Scalar> parse_stored_scalar(std::string_view stored) {
  if (stored.size() < kShortestStoredKey || stored.size() > P256Scalar::kSize) return std::nullopt;
  P256Scalar::Bytes bytes{};
  // Right-aligns the value: 24 stored bytes land at offset 8, after eight zeros, which leaves the
  // big-endian number unchanged. The size test above keeps the offset from going below zero.
  std::memcpy(bytes.data() + (P256Scalar::kSize - stored.size()), stored.data(), stored.size());
  std::optional<P256Scalar> scalar = scalar_from_bytes(bytes);
  explicit_bzero(bytes.data(), bytes.size());
  return scalar;
}

Result<P256Scalar> generate_scalar() {
  P256Scalar::Bytes drawn{};
  // Redrawing instead of reducing modulo the order keeps every valid key equally likely. A draw
  // falls outside the range very rarely, so the loop practically ends on its first pass.
  for (;;) {
    if (RAND_priv_bytes(drawn.data(), static_cast<int>(drawn.size())) != 1) {
      return Error{"the system's random source failed"};
    }
    std::optional<P256Scalar> scalar = scalar_from_bytes(drawn);
    // The draw is wiped whether accepted or not; `scalar` holds its own copy.
    explicit_bzero(drawn.data(), drawn.size());
    if (scalar) return *scalar;
  }
}

std::string stored_form(const P256Scalar& scalar) {
  return std::string(reinterpret_cast<const char*>(scalar.bytes().data()), scalar.bytes().size());
}

Result<std::string> public_key_spki(const P256Scalar& scalar) {
  const Error failed{"the public key cannot be derived"};
  p256::Group group = p256::new_group();
  if (!group) return failed;
  p256::BnCtx ctx(BN_CTX_secure_new());
  p256::Bn d = p256::secret_from_bytes(scalar.bytes().data(), scalar.bytes().size());
  p256::Point point(EC_POINT_new(group.get()));
  // The scalar goes in the generator's place and the other point is null, so the result is d times
  // the curve's base point, which is the public key.
  if (!ctx || !d || !point || EC_POINT_mul(group.get(), point.get(), d.get(), nullptr, nullptr, ctx.get()) != 1) {
    return failed;
  }
  unsigned char encoded[1 + 2 * P256Scalar::kSize];
  // Uncompressed, the point is 65 bytes: the 0x04 marker, then X and Y. Any other length counts as
  // failure.
  if (EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded, sizeof encoded,
                         ctx.get()) != sizeof encoded) {
    return failed;
  }
  // The header ends with the point's own 0x04 marker.
  std::string der(reinterpret_cast<const char*>(kSpkiHeader), sizeof kSpkiHeader);
  // The encoded point's first byte is skipped, or the marker would appear twice and the result
  // would be 92 bytes.
  der.append(reinterpret_cast<const char*>(encoded + 1), sizeof encoded - 1);
  return der;
}

Result<std::string> public_key_base64(const P256Scalar& scalar) {
  auto der = public_key_spki(scalar);
  // The detailed reason is dropped here, so callers can pass this error on unchanged.
  if (!der) return make_error(error_code::kCredentialMissing);
  return base64_encode(*der);
}

}  // namespace qorvex
