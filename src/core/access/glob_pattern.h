// Glob patterns for window labels and URLs, compiled once and matched many times.
//
// A pattern matches a whole text, case-sensitively: "*" matches any run of characters
// ("/" included), "?" exactly one character, "[abc]", "[a-z]" one character of a class
// and "[!abc]" one character outside it. Inside a class the first character is literal,
// so "[]]" and "[*]" match "]" and "*". Characters are Unicode code points; ill-formed
// UTF-8 counts as U+FFFD, as in `to_valid_utf8`.
#pragma once

#include "base/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

class GlobPattern {
 public:
  // Errors read "INVALID_PATTERN: <what is wrong>", for an unclosed "[" or a reversed range.
  static Result<GlobPattern> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  struct ClassRange {
    char32_t low;
    char32_t high;
  };
  struct Token {
    enum class Kind { Literal, AnyOne, AnyRun, Class };
    Kind kind = Kind::Literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<ClassRange> ranges;
  };

  bool token_matches(const Token& token, char32_t c) const;

  std::string text_;
  // A pattern of plain ASCII characters only matches the same bytes: it keeps no tokens (the
  // permission table holds hundreds of window labels) and matches without decoding the text.
  bool plain_ = false;
  std::vector<Token> tokens_;
};

}  // namespace qorvex
