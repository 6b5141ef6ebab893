/*
 * Checks the P-256 private key in its stored form and the public key derived from it. Stored bytes
 * go through parse_stored_scalar, new keys through generate_scalar and stored_form, and both ways
 * end in the same 32-byte scalar. The public key is then compared with OpenSSL's own encoding and
 * with its base64 text.
 */
#include "core/identity/p256_key.h"

#include "base/base64.h"
#include "p256_test_support.h"

#include <openssl/x509.h>

#include <gtest/gtest.h>

namespace qorvex {
namespace {

using identity_test::from_hex;
using identity_test::kOrderHex;
using identity_test::to_hex;

TEST(P256Key, StoredKeyLengthsAndRange) {
  const std::string key31 = std::string(30, '\x5a') + "\x01";
  struct Case {
    std::string stored;
    std::optional<std::string> scalar_hex;  // nullopt: no key
  };
  // From 24 to 32 bytes are read as a big-endian number and padded with zeros in front; 23 and 33
  // are refused. The number must lie between 1 and n - 1, so the cases include 0, 1, n - 1 and n
  // itself.
  const Case kCases[] = {
      {std::string(32, '\x11'), to_hex(std::string(32, '\x11'))},
      {key31, "00" + to_hex(key31)},
      {std::string(24, '\x22'), std::string(16, '0') + to_hex(std::string(24, '\x22'))},
      {std::string(23, '\x22'), std::nullopt},
      {std::string(33, '\x11'), std::nullopt},
      {"", std::nullopt},
      {std::string(32, '\0'), std::nullopt},
      {std::string(31, '\0') + "\x01", std::string(63, '0') + "1"},
      {from_hex(kOrderHex), std::nullopt},
      {from_hex(std::string(kOrderHex.substr(0, 63)) + "0"), std::string(kOrderHex.substr(0, 63)) + "0"},
      {std::string(32, '\xff'), std::nullopt},
  };
  for (const auto& c : kCases) {
    auto scalar = parse_stored_scalar(c.stored);
    ASSERT_EQ(scalar.has_value(), c.scalar_hex.has_value()) << to_hex(c.stored);
    if (scalar) {
      EXPECT_EQ(to_hex(scalar->bytes()), *c.scalar_hex);
    }
  }
}

TEST(P256Key, GeneratedKeysAreValidAndStoredAsTheirScalar) {
  auto a = generate_scalar();
  auto b = generate_scalar();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(to_hex(a->bytes()), to_hex(b->bytes()));
  // Storing and parsing again must give back the same number at the full 32 bytes.
  const std::string stored = stored_form(*a);
  ASSERT_EQ(stored.size(), 32u);
  auto back = parse_stored_scalar(stored);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(to_hex(back->bytes()), to_hex(a->bytes()));
}

TEST(P256Key, PublicKeyIsTheCanonicalSubjectPublicKeyInfo) {
  auto key = generate_scalar();
  ASSERT_TRUE(key.ok());
  auto der = public_key_spki(*key);
  ASSERT_TRUE(der.ok()) << der.error();
  ASSERT_EQ(der->size(), kP256SpkiSize);
  // These are 26 bytes of fixed header and the 04 that marks an uncompressed point; the two
  // coordinates of 32 bytes follow, 91 in all.
  EXPECT_EQ(to_hex(der->substr(0, 27)), "3059301306072A8648CE3D020106082A8648CE3D03010703420004");

  // OpenSSL reads it as a P-256 key and writes the very same bytes back.
  const auto* p = reinterpret_cast<const unsigned char*>(der->data());
  EVP_PKEY* parsed = d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size()));
  ASSERT_NE(parsed, nullptr);
  EXPECT_TRUE(EVP_PKEY_is_a(parsed, "EC"));
  unsigned char* again = nullptr;
  // With a null pointer passed in, OpenSSL allocates the output itself, and OPENSSL_free must
  // release it.
  const int length = i2d_PUBKEY(parsed, &again);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), length), *der);
  OPENSSL_free(again);
  EVP_PKEY_free(parsed);

  auto text = public_key_base64(*key);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->size(), 124u);
  // 91 bytes leave one byte over after 30 full groups of three, hence two padding signs.
  EXPECT_EQ(text->substr(122), "==");
  EXPECT_EQ(*base64_decode_strict(*text), *der);
}

}  // namespace
}  // namespace qorvex
