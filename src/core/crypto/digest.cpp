#include "core/crypto/digest.h"

#include "core/crypto/openssl_handles.h"

#include <openssl/evp.h>

namespace qorvex {

Sha256 sha256(std::string_view bytes) { return sha256(std::span(&bytes, 1)); }

Sha256 sha256(std::span<const std::string_view> pieces) {
  Sha256 digest{};
  openssl::MdCtx context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return digest;
  for (std::string_view piece : pieces) {
    if (EVP_DigestUpdate(context.get(), piece.data(), piece.size()) != 1) return Sha256{};
  }
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return Sha256{};
  return digest;
}

std::string lower_hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0f];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) { return sha256_hex(std::span(&bytes, 1)); }

std::string sha256_hex(std::span<const std::string_view> pieces) {
  Sha256 digest = sha256(pieces);
  return lower_hex(digest.data(), digest.size());
}

}  // namespace qorvex
