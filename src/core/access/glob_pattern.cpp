/*
 * Turns a glob into a plain string or a list of tokens, and tests texts against it. compile picks
 * the form; matches compares bytes for a plain pattern, and otherwise decodes the text and walks
 * it along the tokens, asking token_matches about single characters. Pattern and text go through
 * the same decoder, so ill-formed bytes on either side compare as U+FFFD.
 */
#include "core/access/glob_pattern.h"

#include "base/error_codes.h"
#include "base/utf8.h"

#include <algorithm>

namespace qorvex {
namespace {

Error invalid(std::string_view what, std::string_view pattern) {
  std::string detail(what);
  detail += " in \"";
  detail += pattern;
  detail += '"';
  return make_error(error_code::kInvalidPattern, detail);
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  GlobPattern glob;
  glob.text_ = std::string(pattern);
  // "]", "!" and "-" stay plain, since they mean something only after a "[". An empty pattern is
  // plain too and matches only an empty text.
  glob.plain_ = std::all_of(pattern.begin(), pattern.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != '*' && c != '?' && c != '[';
  });
  if (glob.plain_) return glob;
  const std::u32string chars = utf8_code_points(pattern);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    Token token;
    switch (chars[i]) {
      case U'*':
        // "**" means no more than "*".
        if (!glob.tokens_.empty() && glob.tokens_.back().kind == Token::Kind::AnyRun) continue;
        token.kind = Token::Kind::AnyRun;
        break;
      case U'?':
        token.kind = Token::Kind::AnyOne;
        break;
      case U'[': {
        token.kind = Token::Kind::Class;
        std::size_t j = i + 1;
        if (j < chars.size() && chars[j] == U'!') {
          token.negated = true;
          ++j;
        }
        // A "]" at this place is a member, so "[]" and "[!]" end up unclosed.
        const std::size_t first = j;
        while (j < chars.size() && (chars[j] != U']' || j == first)) {
          ClassRange range{chars[j], chars[j]};
          // In "[a-]" the "-" stands right before the closing bracket, so it is a member and not a
          // range.
          if (j + 2 < chars.size() && chars[j + 1] == U'-' && chars[j + 2] != U']') {
            range.high = chars[j + 2];
            if (range.high < range.low)
              return invalid("reversed range in character class", pattern);
            j += 2;
          }
          token.ranges.push_back(range);
          ++j;
        }
        if (j >= chars.size()) return invalid("unclosed character class", pattern);
        // Leaves i on the closing bracket; the loop's own increment steps past it.
        i = j;
        break;
      }
      default:
        token.kind = Token::Kind::Literal;
        token.literal = chars[i];
    }
    glob.tokens_.push_back(std::move(token));
  }
  return glob;
}

bool GlobPattern::token_matches(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Token::Kind::Literal:
      return token.literal == c;
    case Token::Kind::AnyOne:
      return true;
    case Token::Kind::Class: {
      bool inside = false;
      for (const ClassRange& range : token.ranges) inside |= c >= range.low && c <= range.high;
      return inside != token.negated;
    }
    // matches handles runs itself before it asks about a single character.
    case Token::Kind::AnyRun:
      break;
  }
  return false;
}

// Greedy matching that remembers only the last "*": when a later part fails, that "*"
// takes one more character. Earlier stars never need to be revisited, so this is
// O(pattern × text) without recursion.
bool GlobPattern::matches(std::string_view text) const {
  // An ASCII character of the pattern matches only the same byte: every other byte of the
  // text decodes to a character outside ASCII.
  if (plain_) return text == text_;
  const std::u32string chars = utf8_code_points(text);
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t star = std::string::npos;
  std::size_t star_text = 0;
  while (t < chars.size()) {
    if (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) {
      star = p++;
      star_text = t;
    } else if (p < tokens_.size() && token_matches(tokens_[p], chars[t])) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      // "a*bc" on "abbc": the star first takes nothing, "c" fails at the second "b", then the star
      // takes one "b" and the rest fits.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) ++p;
  // Tokens left over need characters the text no longer has: "a?" fails on "a".
  return p == tokens_.size();
}

}  // namespace qorvex
