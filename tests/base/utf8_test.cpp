/*
 * Checks the repair of ill-formed UTF-8, the validity test and the decoding to code points against
 * one another. A single table drives the first two: a text is valid exactly when the repair leaves
 * it unchanged.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qorvex {
namespace {

struct Utf8Case {
  std::string name;
  std::string bytes;
  std::string expected;
};

constexpr char kFffd[] = "\xEF\xBF\xBD";

TEST(ToValidUtf8, Table) {
  const std::string r = kFffd;
  // A sequence that starts correctly but breaks off gives one replacement, as E2 82 does. Bytes
  // that cannot belong together are replaced one by one: 80 may not follow E0, so E0 80 AF gives
  // three.
  const Utf8Case cases[] = {
      {"ascii", "abc", "abc"},
      {"two, three and four bytes", "\xC3\xA4\xE2\x80\x94\xF0\x9F\x98\x80",
       "\xC3\xA4\xE2\x80\x94\xF0\x9F\x98\x80"},
      {"nul stays", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"lone continuation byte",
       "a\x80"
       "b",
       "a" + r + "b"},
      {"lead byte at the end", "a\xC3", "a" + r},
      {"truncated three-byte sequence is one replacement", "\xE2\x82(", r + "("},
      {"overlong two-byte form", "\xC0\xAF", r + r},
      {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"bytes F5 to FF", "\xF5\xFF", r + r},
      {"truncated four-byte sequence before ascii",
       "\xF0\x9F\x98"
       "x",
       r + "x"},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_valid_utf8(c.bytes), c.expected);
    // Behind runs of ASCII of every alignment, which the check skips a word at a time.
    for (std::size_t ascii = 0; ascii <= 17; ++ascii) {
      const std::string run(ascii, 'a');
      // Lengths 0 to 17 span two eight-byte words and one more byte, so the bytes under test fall
      // at every offset within a word.
      EXPECT_EQ(is_valid_utf8(run + c.bytes + run), c.bytes == c.expected) << ascii;
    }
  }
}

TEST(Utf8CodePoints, DecodesAndReplacesLikeToValidUtf8) {
  EXPECT_EQ(utf8_code_points("a\xC3\xA4\xE2\x80\x94\xF0\x9F\x98\x80"),
            std::u32string(U"a\u00E4\u2014\U0001F600"));
  // The cut-off pair E2 82 becomes one U+FFFD and the lone FF another.
  EXPECT_EQ(utf8_code_points("\xE2\x82(\xFF"), std::u32string(U"\uFFFD(\uFFFD"));
}

}  // namespace
}  // namespace qorvex
