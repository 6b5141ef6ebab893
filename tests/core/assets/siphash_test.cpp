// SipHash against the reference implementation's vectors: key 00 01 .. 0f, message of
// length i made of the bytes 00 01 .. (i - 1). A tag's bytes are h1 then h2, each
// little-endian.
#include "core/assets/siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace qorvex {
namespace {

// The reference key as two little-endian words: byte 00 lands in the lowest place of kK0 and 07 in
// its highest, and kK1 holds 08 to 0f in the same way.
constexpr uint64_t kK0 = 0x0706050403020100ULL;
constexpr uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

std::string message(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// Joins eight bytes starting at `at`, lowest first: a3 81 7f 04 ba 25 a8 e6 give
// 0xe6a825ba047f81a3. The index isn't checked, so `at` must be 8 or less. Each byte is widened
// before the shift, because an int could not be shifted by as much as 56.
uint64_t le64(const std::array<uint8_t, 16>& tag, size_t at) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8; ++i) value |= uint64_t{tag[at + i]} << (8 * i);
  return value;
}

struct Vector64 {
  size_t length;
  uint64_t tag;
};

struct Vector128 {
  size_t length;
  std::array<uint8_t, 16> tag;
};

TEST(SipHash, TwoFourSixtyFourBitMatchesReferenceVectors) {
  // The lengths lie about SipHash's eight-byte words: 7 leaves room in the last word for just the
  // length byte, 8 fills a word so that the last one carries only the length, and 9 puts one byte
  // beside it.
  const Vector64 cases[] = {
      {0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
      {7, 0xab0200f58b01d137ULL},  {8, 0x93f5f5799a932462ULL},  {9, 0x9e0082df0ba9e4b0ULL},
      {15, 0xa129ca6149be45e5ULL}, {16, 0x3f2acc7f57c29bdbULL}, {63, 0x958a324ceb064572ULL},
  };
  for (const auto& c : cases) {
    // The outer parentheses keep the comma in `<2, 4>` from splitting the macro's arguments.
    EXPECT_EQ((siphash_64<2, 4>(kK0, kK1, message(c.length))), c.tag) << "length " << c.length;
  }
}

TEST(SipHash, TwoFourOneTwentyEightBitMatchesReferenceVectors) {
  const Vector128 cases[] = {
      {0, {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93}},
      {1, {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45}},
      {2, {0x81, 0x77, 0x22, 0x8d, 0xa4, 0xa4, 0x5d, 0xc7, 0xfc, 0xa3, 0x8b, 0xde, 0xf6, 0x0a, 0xff, 0xe4}},
      {7, {0xa1, 0xf1, 0xeb, 0xbe, 0xd8, 0xdb, 0xc1, 0x53, 0xc0, 0xb8, 0x4a, 0xa6, 0x1f, 0xf0, 0x82, 0x39}},
      {8, {0x3b, 0x62, 0xa9, 0xba, 0x62, 0x58, 0xf5, 0x61, 0x0f, 0x83, 0xe2, 0x64, 0xf3, 0x14, 0x97, 0xb4}},
      {15, {0x54, 0x93, 0xe9, 0x99, 0x33, 0xb0, 0xa8, 0x11, 0x7e, 0x08, 0xec, 0x0f, 0x97, 0xcf, 0xc3, 0xd9}},
      {16, {0x6e, 0xe2, 0xa4, 0xca, 0x67, 0xb0, 0x54, 0xbb, 0xfd, 0x33, 0x15, 0xbf, 0x85, 0x23, 0x05, 0x77}},
      {63, {0x51, 0x50, 0xd1, 0x77, 0x2f, 0x50, 0x83, 0x4a, 0x50, 0x3e, 0x06, 0x9a, 0x97, 0x3f, 0xbd, 0x7c}},
  };
  for (const auto& c : cases) {
    const Hash128 h = siphash_128<2, 4>(kK0, kK1, message(c.length));
    EXPECT_EQ(h.h1, le64(c.tag, 0)) << "length " << c.length;
    EXPECT_EQ(h.h2, le64(c.tag, 8)) << "length " << c.length;
  }
}

// SipHash-1-3/128 of the empty message under the reference key, as the 128-bit variant of
// the reference implementation gives it with one compression and three finalisation rounds.
TEST(SipHash, OneThreeOneTwentyEightBitMatchesKnownVector) {
  // In decimal, but in the same byte order as above: 231 is e7, the lowest byte of h1, and 190 is
  // be, its highest.
  const std::array<uint8_t, 16> tag = {231, 126, 188, 178, 39,  136, 165, 190,
                                       253, 98,  219, 106, 221, 48,  48,  1};
  const Hash128 h = siphash13_128(kK0, kK1, "");
  EXPECT_EQ(h.h1, le64(tag, 0));
  EXPECT_EQ(h.h2, le64(tag, 8));
}

TEST(SipHash, OneThreeIsTheTemplateInstantiation) {
  // Both calls get the same key and message, so a difference can only come from the rounds. The
  // lengths cover an empty message, part words and whole words.
  for (size_t length : {0, 1, 7, 8, 9, 31, 64}) {
    const Hash128 a = siphash13_128(0, 0x1234, message(length));
    const Hash128 b = siphash_128<1, 3>(0, 0x1234, message(length));
    EXPECT_EQ(a.h1, b.h1);
    EXPECT_EQ(a.h2, b.h2);
  }
}

TEST(SipHash, RoundCountsAndKeysChangeTheTag) {
  const std::string bytes = "/index.html";
  // Each of the other two tags differs from this one in a single thing, the round counts or the
  // second key word, so a failure names its cause.
  const Hash128 one_three = siphash_128<1, 3>(0, 7, bytes);
  const Hash128 two_four = siphash_128<2, 4>(0, 7, bytes);
  const Hash128 other_key = siphash_128<1, 3>(0, 8, bytes);
  EXPECT_NE(one_three.h1, two_four.h1);
  EXPECT_NE(one_three.h1, other_key.h1);
}

}  // namespace
}  // namespace qorvex
