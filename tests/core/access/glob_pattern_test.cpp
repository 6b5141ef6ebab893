/*
 * Pins the pattern language used for window labels and addresses in the access rules. Patterns are
 * compiled first, which is where malformed ones are refused with an error text, and the compiled
 * object then matches whole texts, case-sensitively and character by character.
 */
#include "core/access/glob_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace qorvex {
namespace {

// Texts are std::string so that a case can carry a NUL byte; "main" followed by NUL has five bytes
// and must not match "main".
struct MatchCase {
  std::string pattern;
  std::string text;
  bool matches;
};

TEST(GlobPattern, MatchTable) {
  // A star covers any run of characters, including none and including slashes. In a class, a
  // closing bracket placed first is an ordinary member, as is a hyphen placed last, and ! at the
  // start inverts the class.
  const MatchCase cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", " main", false},
      {"main", "", false},
      {"", "", true},
      {"", "x", false},
      {"*", "", true},
      {"*", "any/thing at all", true},
      {"https://*", "https://", true},
      {"https://*", "https://a.b/c/d?e#f", true},
      {"https://*", "http://a.b", false},
      {"https://*", "xhttps://a.b", false},
      {"ms-settings:*", "ms-settings:notifications", true},
      {"ms-settings:*", "ms-settingsx:notifications", false},
      {"ms-settings:*", "MS-SETTINGS:notifications", false},
      {"*.example.com/*", "https://a.example.com/x", true},
      {"*.example.com/*", "https://example.com/x", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"a**b", "a/x/y/b", true},
      {"*a", "aaaa", true},
      {"*ab", "aaab", true},
      {"*ab", "aaba", false},
      {"?", "x", true},
      {"?", "", false},
      {"?", "xy", false},
      {"?", "\xC3\xA4", true},  // one character, two bytes
      {"?", "\xFF", true},      // an ill-formed byte is one character
      {"m?in", "main", true},
      {"[mq]*", "quicknote", true},
      {"[mq]*", "window", false},
      {"[!mq]*", "window", true},
      {"[!mq]*", "main", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[a-]", "-", true},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[*]", "*", true},
      {"[*]", "a", false},
      {"[?]", "?", true},
      {"a]", "a]", true},
      {"[\xC3\xA4]", "\xC3\xA4", true},
      {"\xC3\xA4", "\xC3\xA4", true},
      {"\xC3\xA4", "a", false},
      {"\xFF", "\xFE", true},  // both ill-formed: both read as U+FFFD
      {"main", "main\xFF", false},
      {"main", std::string("main\0", 5), false},
      {"quick note", "quick note", true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.pattern + " ~ " + c.text);
    const Result<GlobPattern> pattern = GlobPattern::compile(c.pattern);
    // Stops the test here because the lines below dereference the result.
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    EXPECT_EQ(pattern->matches(c.text), c.matches);
    // The pattern keeps its source text as written, which the permission tests rely on to compare
    // grants.
    EXPECT_EQ(pattern->text(), c.pattern);
  }
}

// "[]" and "[!]" stay open because a closing bracket in first place counts as a member; "[]]" in
// the table above does close. The range z-a runs backwards.
TEST(GlobPattern, MalformedPatternsDoNotCompile) {
  for (const char* text : {"[", "[abc", "main[", "[!", "[]", "[!]", "a[z-a]b"}) {
    SCOPED_TRACE(text);
    const Result<GlobPattern> pattern = GlobPattern::compile(text);
    ASSERT_FALSE(pattern.ok());
    EXPECT_EQ(pattern.error().rfind("INVALID_PATTERN: ", 0), 0u) << pattern.error();
  }
}

// The text has no b, so no placement of the stars can succeed. A matcher that tried each way of
// assigning the eight a's to 5000 letters would face more than 10^24 of them.
TEST(GlobPattern, ManyStarsAgainstALongMissDoNotBlowUp) {
  const Result<GlobPattern> pattern = GlobPattern::compile("*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern.ok());
  EXPECT_FALSE(pattern->matches(std::string(5000, 'a')));
}

}  // namespace
}  // namespace qorvex
