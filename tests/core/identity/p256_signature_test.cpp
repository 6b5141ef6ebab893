/*
 * Checks signing from the digest to the DER text. Fixed keys and messages pin r and s exactly,
 * which works because the nonce is derived from key and digest instead of drawn at random. Fresh
 * keys are then checked through OpenSSL's verifier, and the DER form is compared with the one
 * OpenSSL writes for the same two numbers.
 */
#include "core/identity/p256_signature.h"

#include "base/base64.h"
#include "p256_test_support.h"

#include <openssl/ecdsa.h>
#include <openssl/rand.h>

#include <gtest/gtest.h>

namespace qorvex {
namespace {

using identity_test::from_hex;
using identity_test::openssl_verifies;
using identity_test::scalar_from_hex;
using identity_test::to_hex;

constexpr std::string_view kRfcKey = "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";
// The 26 bytes before the point in a P-256 public key; the 04 and both coordinates are added where
// it is used.
constexpr std::string_view kSpkiHeaderHex = "3059301306072A8648CE3D020106082A8648CE3D030107034200";

TEST(P256Signature, RfcExampleKeyGivesThePublishedPointAndSignatures) {
  const P256Scalar key = scalar_from_hex(kRfcKey);
  auto spki = public_key_spki(key);
  ASSERT_TRUE(spki.ok()) << spki.error();
  EXPECT_EQ(to_hex(*spki), std::string(kSpkiHeaderHex) + "04" +
                               "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"
                               "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299");

  struct Case {
    std::string_view message, r, s;
  };
  const Case kCases[] = {
      {"sample", "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
       "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"},
      {"test", "F1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367",
       "019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083"},
  };
  // sign_digest takes the hash and not the message, so the test hashes first, as
  // sign_message_der's callers need not.
  for (const auto& c : kCases) {
    auto signature = sign_digest(key, sha256(c.message));
    ASSERT_TRUE(signature.ok()) << signature.error();
    EXPECT_EQ(to_hex(signature->r), c.r) << c.message;
    EXPECT_EQ(to_hex(signature->s), c.s) << c.message;
  }
}

TEST(P256Signature, OpenSslVerifiesOurSignaturesForTheSignedMessageOnly) {
  const std::string kMessages[] = {"", "sample", "Sal\xc3\xb6m \xe2\x82\xac", std::string(10000, 'x')};
  // The lengths of r and s vary with their leading bits, so several keys and messages are needed
  // to meet different DER sizes.
  for (int round = 0; round < 16; ++round) {
    auto key = generate_scalar();
    ASSERT_TRUE(key.ok()) << key.error();
    auto spki = public_key_spki(*key);
    ASSERT_TRUE(spki.ok()) << spki.error();
    for (const auto& message : kMessages) {
      auto der = sign_message_der(*key, message);
      ASSERT_TRUE(der.ok()) << der.error();
      // The longest form has 2 header bytes and two integers of 2 + 33 bytes: 2 + 35 + 35 = 72.
      EXPECT_LE(der->size(), 72u);
      EXPECT_TRUE(openssl_verifies(*spki, message, *der)) << "round " << round;
      EXPECT_FALSE(openssl_verifies(*spki, message + "!", *der));
    }
  }
}

TEST(P256Signature, DerHoldsRAndSInMinimalForm) {
  // Both r values have their top bit set, so the encoding puts a zero byte before them.
  const P256Scalar key = scalar_from_hex(kRfcKey);
  for (std::string_view message : {"sample", "test"}) {
    auto signature = sign_digest(key, sha256(message));
    ASSERT_TRUE(signature.ok());
    auto der = signature_der(*signature);
    ASSERT_TRUE(der.ok());
    const auto* p = reinterpret_cast<const unsigned char*>(der->data());
    ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der->size()));
    ASSERT_NE(parsed, nullptr);
    // Parsing moves p past the bytes it has read, so p at the end proves that the whole text was
    // used.
    EXPECT_EQ(p, reinterpret_cast<const unsigned char*>(der->data()) + der->size()) << "nothing after the value";
    P256Scalar::Bytes r{}, s{};
    // Padding to 32 bytes restores leading zeros that DER leaves out. The numbers still belong to
    // parsed and must be read before it is freed.
    BN_bn2binpad(ECDSA_SIG_get0_r(parsed), r.data(), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(parsed), s.data(), 32);
    EXPECT_EQ(to_hex(r), to_hex(signature->r));
    EXPECT_EQ(to_hex(s), to_hex(signature->s));
    // OpenSSL's own encoding of the same numbers is the canonical one.
    unsigned char* again = nullptr;
    const int length = i2d_ECDSA_SIG(parsed, &again);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again), length), *der);
    OPENSSL_free(again);
    ECDSA_SIG_free(parsed);
  }
  auto test = signature_der(*sign_digest(key, sha256("test")));
  // For "test", r starts with F1 and needs the extra zero byte, while s starts with 01 and does
  // not: 2 + 35 + 34 = 71.
  EXPECT_EQ(test->size(), 2u + (2 + 33) + (2 + 32)) << "r padded to 33 bytes, s (top bit clear) kept at 32";
}

}  // namespace
}  // namespace qorvex
