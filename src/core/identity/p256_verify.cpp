/*
 * Reads DER signatures back strictly and checks signatures against a public key through OpenSSL.
 * The two functions are independent: parsing judges the encoding alone, and verification does not
 * go through it.
 */
#include "core/identity/p256_verify.h"

#include "base/openssl_handles.h"


namespace qorvex {

std::optional<std::string> parse_signature_der(std::string_view der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  const openssl::EcdsaSig sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size())));
  // d2i_ECDSA_SIG moves p past the bytes it consumed, so a p short of the end means that something
  // follows the signature.
  if (!sig || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return std::nullopt;
  unsigned char* out = nullptr;
  const int length = i2d_ECDSA_SIG(sig.get(), &out);
  if (length <= 0) return std::nullopt;
  std::string canonical(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
  OPENSSL_free(out);
  // Encoding the parsed pair again yields its one DER form, so an input with, say, a needlessly
  // long length field differs here and is refused.
  if (canonical != der) return std::nullopt;
  return canonical;
}

bool verify_signature_der(std::string_view spki_der, std::string_view message, std::string_view signature_der) {
  const auto* p = reinterpret_cast<const unsigned char*>(spki_der.data());
  const openssl::Pkey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki_der.size())));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) return false;
  const openssl::MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
  // A mismatch gives 0 and other errors may give a negative number, so the result must be compared
  // with 1 and not used as a truth value.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature_der.data()), signature_der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace qorvex
