// Decoding of a command's JSON argument object. The error texts are what the front end
// receives for arguments that cannot be decoded:
//   invalid args `key` for command `cmd`: command cmd missing required key key
//   invalid args `key` for command `cmd`: invalid type: string "x", expected a boolean
//   invalid args `args` for command `cmd`: missing field `command`
//   invalid args `key` for command `cmd`: duplicate field `key`
//   invalid args for command cmd: the arguments are not a JSON object
// An optional member that is missing or null counts as absent; unknown members are ignored.
#pragma once

#include "base/result.h"
#include "base/bounded_json.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

// Arguments as parsed from the page: the object plus the JSON pointers of members inside
// it that appeared more than once in their object (the last value is kept); a repeated
// top-level member is refused outright.
struct ParsedArgs {
  Json object = Json::object();
  std::set<std::string> duplicates;
};

// Bounds on an argument text, far above any real call (the largest is a 48 MiB vault text):
// a text past either is refused before any value of it is kept.
inline constexpr std::size_t kMaxArgsDepth = 256;
inline constexpr std::size_t kMaxArgsBytes = std::size_t{128} << 20;

// Parses the argument text of a call. A text that is not a JSON object, nests or holds
// more than the bounds above, or repeats a top-level member is an error.
Result<ParsedArgs> parse_args(std::string_view text, std::string_view command);

// Describes a JSON value for a type error ("string \"x\"", "integer `3`", "null", ...).
std::string describe_json(const Json& value);

// The "invalid args" error of argument `key` of `command`, for a command that finds an
// argument unusable only once it has looked further (at a stored document, say).
Error invalid_args(std::string_view command, std::string_view key, std::string_view reason);

// One level of decoding: the top-level argument object, or one record member inside it.
class ArgReader {
 public:
  ArgReader(const ParsedArgs& args, std::string_view command);

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<int64_t> integer(std::string_view key) const;
  Result<uint64_t> unsigned_integer(std::string_view key) const;
  Result<std::optional<uint64_t>> optional_unsigned(std::string_view key) const;
  Result<std::vector<std::string>> text_list(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> optional_text_list(std::string_view key) const;
  // A record member: a JSON object, with duplicate fields inside it refused.
  Result<Json> record(std::string_view key) const;
  // Any JSON value, present (null allowed).
  Result<Json> value(std::string_view key) const;

  // Builds the "invalid args" error text for `key` with the given reason.
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  const Json* find(std::string_view key) const;
  Error missing(std::string_view key) const;
  Error wrong_type(std::string_view key, const Json& found, std::string_view expected) const;

  const ParsedArgs& args_;
  std::string command_;
};

// Field access inside a record argument; errors name the record's key.
class RecordReader {
 public:
  RecordReader(const ArgReader& top, std::string_view key, const Json& record);

  Result<std::string> text(std::string_view field) const;
  Result<std::optional<std::string>> optional_text(std::string_view field) const;
  Result<bool> boolean_or(std::string_view field, bool fallback) const;
  Result<std::optional<bool>> optional_boolean(std::string_view field) const;
  Result<uint64_t> unsigned_integer(std::string_view field) const;
  Result<std::optional<uint64_t>> optional_unsigned(std::string_view field) const;
  Result<std::vector<std::string>> text_list(std::string_view field) const;
  Result<std::optional<std::vector<std::string>>> optional_text_list(std::string_view field) const;
  const Json* find(std::string_view field) const;

 private:
  Error missing(std::string_view field) const;
  Error wrong_type(std::string_view field, const Json& found, std::string_view expected) const;

  const ArgReader& top_;
  std::string key_;
  const Json& record_;
};

}  // namespace qorvex
