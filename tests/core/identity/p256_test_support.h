// Hex helpers and an OpenSSL verifier for the identity tests.
#pragma once

#include "core/identity/p256_key.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qorvex::identity_test {

inline std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

inline std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0f];
  }
  return out;
}

template <std::size_t N>
std::string to_hex(const std::array<unsigned char, N>& bytes) {
  return to_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}

inline P256Scalar scalar_from_hex(std::string_view hex) {
  auto scalar = parse_stored_scalar(from_hex(hex));
  EXPECT_TRUE(scalar.has_value()) << hex;
  return scalar.value_or(P256Scalar(P256Scalar::Bytes{1}));
}

// Verifies a DER signature over SHA-256 of `message` with OpenSSL's own ECDSA, the public
// key read from its SubjectPublicKeyInfo DER. False also when the key does not parse.
inline bool openssl_verifies(std::string_view spki_der, std::string_view message, std::string_view signature_der) {
  const auto* p = reinterpret_cast<const unsigned char*>(spki_der.data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(spki_der.size()));
  if (key == nullptr) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                  EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature_der.data()),
                                   signature_der.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                   message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

// The group order n of P-256.
inline constexpr std::string_view kOrderHex = "FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551";

}  // namespace qorvex::identity_test
