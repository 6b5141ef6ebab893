#include "core/crypto/digest.h"

#include <openssl/evp.h>

namespace qorvex {

Sha256 sha256(std::string_view bytes) {
  Sha256 digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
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

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest = sha256(bytes);
  return lower_hex(digest.data(), digest.size());
}

Sha256Digester::Sha256Digester() : context_(EVP_MD_CTX_new()) {
  failed_ = !context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1;
}

Sha256Digester::Sha256Digester(const Sha256Digester& other) : context_(EVP_MD_CTX_new()), failed_(other.failed_) {
  failed_ = failed_ || !context_ || EVP_MD_CTX_copy_ex(context_.get(), other.context_.get()) != 1;
}

void Sha256Digester::add(std::string_view bytes) {
  failed_ = failed_ || EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1;
}

std::string Sha256Digester::finish_hex() {
  Sha256 digest{};
  unsigned int length = 0;
  if (failed_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1) digest = Sha256{};
  return lower_hex(digest.data(), digest.size());
}

}  // namespace qorvex
