/*
 * Checks the base64 encoder and its strict decoder against each other and against fixed texts. The
 * vectors pin both directions, the round trip covers all byte values, and the last test lists
 * texts the decoder has to refuse so that each byte string has a single accepted spelling.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace qorvex {
namespace {

// Both members are std::string because some inputs contain NUL bytes, which a plain C string would
// cut short.
struct Vector {
  std::string bytes;
  std::string text;
};

// RFC 4648 section 10, plus bytes that use the last two alphabet symbols and every bit.
const Vector kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\xfb\xff\xbf", 3), "+/+/"},
    {std::string("\x00", 1), "AA=="},
    {std::string("\x00\x00\x00", 3), "AAAA"},
    {std::string("\xff\xff\xff\xff", 4), "/////w=="},
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  for (const auto& v : kVectors) {
    EXPECT_EQ(base64_encode(v.bytes), v.text);
    auto decoded = base64_decode_strict(v.text);
    // Has to be an ASSERT: the next line dereferences the result.
    ASSERT_TRUE(decoded.ok()) << v.text << ": " << decoded.error();
    EXPECT_EQ(*decoded, v.bytes) << v.text;
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryRemainder) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The seven lengths run through the remainders 1, 2, 0, 1, 2, 0, 1 modulo 3, so each padding
  // form occurs; the last length, 256, includes the byte 0xFF.
  for (std::size_t cut = 250; cut <= 256; ++cut) {
    const std::string bytes = all.substr(0, cut);
    const std::string text = base64_encode(bytes);
    // For example, 250 bytes make 84 groups, the last one padded, and so 336 characters. The next
    // check rules out line wrapping.
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto decoded = base64_decode_strict(text);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, bytes);
  }
}

// A is 0 and Q is 16, so the twelve bits are 00000001 0000: one byte of value 1 and four spare
// bits, all zero.
TEST(Base64, DecodesTwoSymbolsWithZeroSpareBitsAndPaddingToOneByte) {
  auto decoded = base64_decode_strict("AQ==");
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, std::string("\x01", 1));
}

// "Zh==" shows why spare bits matter: h is 33 where g is 32, so its first eight bits equal those
// of "Zg==" and a lenient decoder would read both as "f".
TEST(Base64, RefusesEveryNonCanonicalForm) {
  const struct {
    const char* text;
    const char* why;
  } kRefused[] = {
      {"Zg", "two symbols without padding"},
      {"Zm8", "three symbols without padding"},
      {"Zg=", "padding one short"},
      {"Zm9v\n", "trailing line break"},
      {"Zm9v\r\n", "trailing CRLF"},
      {"Zm 9v", "inner blank"},
      {" Zm9v", "leading blank"},
      {"Zm9\tv", "tab"},
      {"-_-_", "URL-safe symbols"},
      {"Zm9v-w==", "URL-safe minus"},
      {"Zm9v_w==", "URL-safe underscore"},
      {"Zh==", "non-zero spare bits after one byte"},
      {"Zm9=", "non-zero spare bits after two bytes"},
      {"Z===", "a single leftover symbol"},
      {"Zg==Zg==", "padding in the middle"},
      {"Z=g=", "padding between symbols"},
      {"====", "padding alone"},
      {"Zm9vY", "five symbols"},
      {"Zm9vYmFy=", "padding after a full group"},
      {"Zm9v====", "a whole group of padding"},
      {"Zm9\x80", "non-ASCII byte"},
      {"Zm9\0", "NUL"},
  };
  for (const auto& c : kRefused) {
    std::string text = c.text;
    // Converting the C string stops at the NUL and leaves "Zm9", which would only test missing
    // padding again. The explicit length keeps the fourth byte.
    if (std::string(c.why) == "NUL") text = std::string("Zm9\0", 4);
    auto decoded = base64_decode_strict(text);
    EXPECT_FALSE(decoded.ok()) << c.why;
  }
}

}  // namespace
}  // namespace qorvex
