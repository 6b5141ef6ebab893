// A throw-away Ed25519 key pair for tests: signs firmware images the way the firmware
// signer does, so the download check and the emulated device can verify them.
#pragma once

#include "base/base64.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace qorvex::testing {

// The shape of the release build's default key: 44 characters of base64 that encode no curve
// point, so nothing verifies against it. Tests that need a key no image can pass take this
// one, whatever key the build under test was configured to trust.
inline constexpr std::string_view kPlaceholderSigningKey = "//////////////////////////////////////////8=";

class TestSigningKey {
 public:
  TestSigningKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) std::abort();
    EVP_PKEY_CTX_free(ctx);
    key_.reset(key);
  }

  // The 32-byte public key as standard base64 (44 characters).
  std::string public_key_base64() const {
    unsigned char raw[32];
    size_t len = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw, &len) != 1) std::abort();
    return base64_encode(std::string_view(reinterpret_cast<char*>(raw), len));
  }

  // The Ed25519 signature of `message` as standard base64 (88 characters).
  std::string sign_base64(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char sig[64];
    size_t len = sizeof sig;
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
      std::abort();
    return base64_encode(std::string_view(reinterpret_cast<char*>(sig), len));
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
};

}  // namespace qorvex::testing
