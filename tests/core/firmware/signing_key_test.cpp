/*
 * Checks three layers that build on each other: whether 32 bytes encode a curve point, whether
 * base64 text decodes to such a key, and whether a signature matches a key and a message. The
 * decoder reports the first check that fails, so its error texts show how far an input got. Fixed
 * inputs come from hex or from byte positions, and freshly made signers supply matching and
 * foreign keys.
 */
#include "core/firmware/signing_key.h"

#include "base/base64.h"
#include "test_signing_key.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

// Takes two digits at a time, so "d75a" gives the bytes 0xd7 and 0x5a. An odd last digit is
// dropped, and std::stoi throws on a pair that does not start with a hex digit.
std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// Starts from 32 zero bytes and sets the given positions, which must be below 32. The encoding is
// little-endian, so {0, 2} is y = 2, and {31, 0x80} sets the top bit, which holds the sign of x.
std::string bytes32(std::initializer_list<std::pair<int, unsigned char>> set) {
  std::string key(32, '\0');
  for (auto [at, value] : set) key[at] = static_cast<char>(value);
  return key;
}

struct PointCase {
  const char* name;
  // A std::string because keys contain zero bytes and some have the wrong length.
  std::string key;
  bool point;
};

TEST(Ed25519Point, CanonicalEncodingsOfCurvePointsOnly) {
  // The prime p is 2^255 - 19, hence the low byte 0xed and the high byte 0x7f. It equals 0 modulo
  // p, and y = 0 is accepted, so p is refused purely for its form. Likewise y = 1 has x = 0, which
  // allows no negative sign.
  const PointCase cases[] = {
      {"RFC 8032 test key", from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"), true},
      {"base point", from_hex("5866666666666666666666666666666666666666666666666666666666666666"), true},
      {"identity (y = 1)", bytes32({{0, 1}}), true},
      {"y = 0 (a point of order 4)", bytes32({}), true},
      {"y = 1 with a negative zero x", bytes32({{0, 1}, {31, 0x80}}), false},
      {"y = 2 has no x", bytes32({{0, 2}}), false},
      {"y = p is not canonical", from_hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"), false},
      {"all bits set", std::string(32, '\xff'), false},
      {"31 bytes", std::string(31, '\0'), false},
      {"33 bytes", std::string(33, '\0'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_ed25519_point(c.key), c.point) << c.name;
}

TEST(SigningKey, PlaceholderIsNoKey) {
  // Base64 turns 32 bytes into 11 groups of four characters, which makes 44.
  ASSERT_EQ(testing::kPlaceholderSigningKey.size(), 44u);
  EXPECT_EQ(decode_signing_key(testing::kPlaceholderSigningKey).error(), "the key is no curve point");
  // Whichever key this build was configured with, it has the shape of one.
  EXPECT_EQ(firmware_signing_key().size(), 44u);
}

TEST(SigningKey, DecodeRefusesWhatIsNotAKey) {
  testing::TestSigningKey signer;
  EXPECT_TRUE(decode_signing_key(signer.public_key_base64()).ok());
  // Each refused input passes the checks before the one it fails: 31 bytes are valid base64, and y
  // = 2 has the right length.
  EXPECT_EQ(decode_signing_key("not base64!").error(), "the key is not base64");
  EXPECT_EQ(decode_signing_key(base64_encode(std::string(31, 'a'))).error(), "the key is not 32 bytes");
  EXPECT_EQ(decode_signing_key(base64_encode(bytes32({{0, 2}}))).error(), "the key is no curve point");
}

TEST(Ed25519Verify, RfcVectorAndTampering) {
  const std::string key = from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const std::string signature = from_hex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
  EXPECT_TRUE(ed25519_verify(key, "", signature));
  EXPECT_FALSE(ed25519_verify(key, "x", signature));
  std::string flipped = signature;
  // Byte 10 lies in the first half of the 64-byte signature, and flipping one bit there is enough
  // to fail it.
  flipped[10] ^= 1;
  EXPECT_FALSE(ed25519_verify(key, "", flipped));
  // A signature of 63 bytes or a key of 31 gives false.
  EXPECT_FALSE(ed25519_verify(key, "", signature.substr(0, 63)));
  EXPECT_FALSE(ed25519_verify(key.substr(1), "", signature));

  testing::TestSigningKey signer, other;
  const std::string image(70000, '\x42');
  auto sig = *base64_decode_strict(signer.sign_base64(image));
  EXPECT_TRUE(ed25519_verify(*decode_signing_key(signer.public_key_base64()), image, sig));
  // Image and signature are the same as in the line above, so the key alone makes the difference.
  EXPECT_FALSE(ed25519_verify(*decode_signing_key(other.public_key_base64()), image, sig));
}

}  // namespace
}  // namespace qorvex
