// Decoding of JSON text that arrives from outside (the page, a test tool's request line)
// with limits on how deep it nests and how much it holds, checked as the text is read, so
// that no text can exhaust the stack or the memory of the program. Members are added
// without searching the object, so an object with many members decodes in linear time.
#pragma once

#include "base/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qorvex {

struct JsonLimits {
  // Open objects and arrays at once; the outermost value is level 1.
  std::size_t max_depth = 256;
  // Decoded bytes: the length of every string and key plus a fixed cost per value, a
  // measure of the memory the decoded value takes.
  std::size_t max_bytes = std::size_t{128} << 20;
  // Keeps every occurrence of a repeated member, in order, instead of only the last value;
  // for a tool that must pass a text on as it came. Lookups find the first occurrence.
  bool keep_repeated_members = false;
};

// A member met again in the same object: its key and its JSON pointer.
struct RepeatedMember {
  std::string key;
  std::string pointer;
};

struct DecodedJson {
  Json value;
  // Repetitions in the order they were met. Without `keep_repeated_members` the member
  // keeps the position of its first occurrence and the value of its last.
  std::vector<RepeatedMember> repeated;
};

enum class JsonRefusal { NotJson, TooDeep, TooLarge };

// Decodes a whole text (surrounding white space allowed). Never throws.
std::variant<DecodedJson, JsonRefusal> decode_json(std::string_view text, const JsonLimits& limits = {});

// Escapes one reference token of a JSON pointer ("~" and "/").
std::string json_pointer_token(std::string_view token);

}  // namespace qorvex
