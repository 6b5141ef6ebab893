/*
 * Checks the version parser and the package description built on it. Tables of accepted and
 * refused texts fix the grammar: three numbers, then optional pre-release and build identifiers.
 * The description tests then show that a good version arrives parsed beside the fixed texts, and
 * that the parser's error comes through for a bad one.
 */
#include "core/context/semver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorvex {
namespace {

struct ValidCase {
  std::string text;
  SemVer expected;
};

TEST(SemVer, ParsesValidVersions) {
  // Leading zeros are refused only in wholly numeric pre-release identifiers, so `00a` and the
  // build identifier `001` pass. The first hyphen after the numbers opens the pre-release part;
  // later ones belong to identifiers, as in `x-y-z`. The last row is the largest 64-bit value in
  // all three places.
  const ValidCase cases[] = {
      {"1.1.4", {1, 1, 4, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"1.2.3-alpha", {1, 2, 3, {"alpha"}, {}}},
      {"1.2.3-alpha.1+build.5", {1, 2, 3, {"alpha", "1"}, {"build", "5"}}},
      {"1.2.3-0", {1, 2, 3, {"0"}, {}}},
      {"1.2.3-0a.a0.00a", {1, 2, 3, {"0a", "a0", "00a"}, {}}},
      {"1.2.3-x-y-z.--", {1, 2, 3, {"x-y-z", "--"}, {}}},
      {"1.2.3+001", {1, 2, 3, {}, {"001"}}},
      {"1.2.3+build-1.x", {1, 2, 3, {}, {"build-1", "x"}}},
      {"1.2.3-rc.1+sha.5114f85", {1, 2, 3, {"rc", "1"}, {"sha", "5114f85"}}},
      {"1.2.3-a+b-c", {1, 2, 3, {"a"}, {"b-c"}}},
      {"18446744073709551615.18446744073709551615.18446744073709551615",
       {UINT64_MAX, UINT64_MAX, UINT64_MAX, {}, {}}},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<SemVer> parsed = parse_semver(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed.value(), c.expected);
  }
}

TEST(SemVer, RefusesInvalidVersions) {
  // The rows with 18446744073709551616 are one above the 64-bit limit and must fail instead of
  // wrapping to 0. The last row gives its length of 6 so that the NUL stays in the text; as a
  // plain literal it would end at a valid `1.2.3`.
  const std::string cases[] = {
      "",
      "1",
      "1.2",
      "1.2.3.4",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "00.0.0",
      "1..3",
      ".1.2",
      "1.2.",
      "v1.2.3",
      "-1.2.3",
      "+1.2.3",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-+",
      "1.2.3-01",
      "1.2.3-alpha.01",
      "1.2.3-alpha..1",
      "1.2.3-alpha.",
      "1.2.3-.alpha",
      "1.2.3+build..5",
      "1.2.3+build.",
      "1.2.3+a+b",
      "1.2.3-alpha_1",
      "1.2.3-\xC3\xA4",
      "1.2.3a",
      "1.2.x",
      "1.2.-3",
      " 1.2.3",
      "1.2.3 ",
      "1.2.3\n",
      "1. 2.3",
      "1.2.3-al pha",
      "18446744073709551616.0.0",
      "0.18446744073709551616.0",
      "0.0.99999999999999999999",
      std::string("1.2.3\0", 6),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const Result<SemVer> parsed = parse_semver(text);
    ASSERT_FALSE(parsed.ok());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(parsed.error().rfind("INVALID_VERSION: ", 0), 0u) << parsed.error();
  }
}

TEST(PackageDescription, HoldsTheProgramsTextsAndParsedVersion) {
  const Result<PackageDescription> description = make_package_description("1.1.4");
  ASSERT_TRUE(description.ok()) << description.error();
  EXPECT_EQ(description->name, "Qorvex");
  // The parentheses hide the commas of the braced value from the macro.
  EXPECT_EQ(description->version, (SemVer{1, 1, 4, {}, {}}));
  EXPECT_EQ(description->authors, "Qorvex");
  EXPECT_EQ(description->packageName, "qorvex");
  EXPECT_EQ(description->description,
            "Qorvex for Windows \xE2\x80\x94 desktop companion for the Qorvex focus device");
}

TEST(PackageDescription, DescriptionIs66CharactersIn68Bytes) {
  const std::string_view text = kPackageDescriptionText;
  EXPECT_EQ(text.size(), 68u);
  std::size_t characters = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). The dash takes three bytes,
  // E2 80 94, and counts once, which makes 68 bytes 66 characters.
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 66u);
  EXPECT_NE(text.find(" \xE2\x80\x94 "), std::string_view::npos);  // one blank each side
}

TEST(PackageDescription, BadVersionTextFails) {
  const Result<PackageDescription> description = make_package_description("1.1");
  ASSERT_FALSE(description.ok());
  EXPECT_EQ(description.error().rfind("INVALID_VERSION", 0), 0u);
}

}  // namespace
}  // namespace qorvex
