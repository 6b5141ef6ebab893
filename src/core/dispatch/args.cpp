/*
 * Decodes a call's argument text once into a JSON object, from which typed getters take members,
 * each giving a value or an error. parse_args comes first and notes repeated members below the top
 * level. ArgReader reads the top-level members, and its record() consults those notes before a
 * RecordReader reads the fields inside. Both readers hold references, so the parsed arguments and
 * the record must outlive them. They differ on null: a required top-level string, flag, number,
 * list or record that is null is reported as missing, while a required record field that is null
 * is a type error.
 */
#include "core/dispatch/args.h"

#include <limits>

namespace qorvex {
namespace {

std::string backticked(std::string_view s) {
  std::string out = "`";
  out += s;
  out += "`";
  return out;
}

// A list that is absent or null reads as none; any other value as `read_list` reads it.
template <typename ReadList>
Result<std::optional<std::vector<std::string>>> optional_list(const Json* v, ReadList read_list) {
  if (!v || v->is_null()) return std::optional<std::vector<std::string>>{};
  // Runs only for a value that is present and not null, so the reader's own missing-key branch is
  // not reached from here.
  auto list = read_list();
  if (!list) return list.error_value();
  return std::optional<std::vector<std::string>>(std::move(list).value());
}

}  // namespace

Result<ParsedArgs> parse_args(std::string_view text, std::string_view command) {
  ParsedArgs parsed;
  // An empty text stands for a call without arguments and gives an empty object. The text "null"
  // does not: it is refused below as not being an object.
  if (text.empty()) return parsed;
  auto refused = [&](std::string_view why) {
    return Error{"invalid args for command " + std::string(command) + ": the arguments " + std::string(why)};
  };
  JsonLimits limits;
  limits.max_depth = kMaxArgsDepth;
  limits.max_bytes = kMaxArgsBytes;
  auto decoded = decode_json(text, limits);
  if (auto* refusal = std::get_if<JsonRefusal>(&decoded)) {
    switch (*refusal) {
      case JsonRefusal::TooDeep: return refused("nest deeper than " + std::to_string(kMaxArgsDepth) + " levels");
      // The shift turns bytes back into MiB: 128 << 20 bytes prints as 128.
      case JsonRefusal::TooLarge: return refused("exceed " + std::to_string(kMaxArgsBytes >> 20) + " MiB");
      case JsonRefusal::NotJson: break;
    }
    return refused("are not a JSON object");
  }
  auto& value = std::get<DecodedJson>(decoded);
  if (!value.value.is_object()) return refused("are not a JSON object");
  for (const auto& member : value.repeated) {
    // Tells a top-level repeat from a nested one. In {"a":1,"a":2} the pointer "/a" equals "/"
    // plus the key's token, so the call is refused. In {"r":{"a":1,"a":2}} the pointer is "/r/a",
    // which differs from "/a", so it is only noted.
    if (member.pointer == "/" + json_pointer_token(member.key)) {
      return Error{"invalid args " + backticked(member.key) + " for command " + backticked(command) +
                   ": duplicate field " + backticked(member.key)};
    }
    // Left for record() to judge, so a repeat inside a member that no command reads as a record
    // does not fail the call.
    parsed.duplicates.insert(member.pointer);
  }
  parsed.object = std::move(value.value);
  return parsed;
}

// Scalars are shown with their value, a string in its quoted and escaped JSON form. Arrays and
// objects are named by kind only, which keeps a large argument out of the error text.
std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::array: return "a sequence";
    case Json::value_t::object: return "a map";
    default: return "a value";
  }
}

// Copies the command name but only refers to `args`.
ArgReader::ArgReader(const ParsedArgs& args, std::string_view command)
    : args_(args), command_(command) {}

Error invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  return Error{"invalid args " + backticked(key) + " for command " + backticked(command) + ": " + std::string(reason)};
}

Error ArgReader::invalid(std::string_view key, std::string_view reason) const {
  return invalid_args(command_, key, reason);
}

Error ArgReader::missing(std::string_view key) const {
  return invalid(key, "command " + command_ + " missing required key " + std::string(key));
}

Error ArgReader::wrong_type(std::string_view key, const Json& found, std::string_view expected) const {
  return invalid(key, "invalid type: " + describe_json(found) + ", expected " + std::string(expected));
}

// Returns nullptr only for an absent key; a member that is null gives a pointer to a null value.
// value() depends on that difference. The pointer leads into args_.object and is valid as long as
// that object is unchanged.
const Json* ArgReader::find(std::string_view key) const {
  auto it = args_.object.find(std::string(key));
  return it == args_.object.end() ? nullptr : &*it;
}

Result<std::string> ArgReader::text(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return missing(key);
  if (!v->is_string()) return wrong_type(key, *v, "a string");
  return v->get<std::string>();
}

Result<std::optional<std::string>> ArgReader::optional_text(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return wrong_type(key, *v, "a string");
  return std::optional<std::string>(v->get<std::string>());
}

Result<bool> ArgReader::boolean(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return missing(key);
  if (!v->is_boolean()) return wrong_type(key, *v, "a boolean");
  return v->get<bool>();
}

Result<std::optional<bool>> ArgReader::optional_boolean(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return wrong_type(key, *v, "a boolean");
  return std::optional<bool>(v->get<bool>());
}

Result<int64_t> ArgReader::integer(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return missing(key);
  // is_number_integer() is also true for the unsigned kind, so that kind is excluded here and
  // range-checked below.
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<int64_t>();
  // 9223372036854775807 passes, while 9223372036854775808 would not fit and is refused as not an
  // i64. Without the test the cast would turn it negative.
  if (v->is_number_unsigned() && v->get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()))
    return int64_t(v->get<uint64_t>());
  return wrong_type(key, *v, "i64");
}

Result<uint64_t> ArgReader::unsigned_integer(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return missing(key);
  // Accepts the unsigned kind alone, so -1 and 2.0 are both type errors; nothing is rounded or
  // converted.
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  return wrong_type(key, *v, "u64");
}

Result<std::optional<uint64_t>> ArgReader::optional_unsigned(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<uint64_t>{};
  if (v->is_number_unsigned()) return std::optional<uint64_t>(v->get<uint64_t>());
  return wrong_type(key, *v, "u64");
}

Result<std::vector<std::string>> ArgReader::text_list(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return missing(key);
  if (!v->is_array()) return wrong_type(key, *v, "a sequence");
  std::vector<std::string> out;
  for (const auto& item : *v) {
    // The error describes the offending item, not the list: ["a",3] gives "invalid type: integer
    // `3`, expected a string". One such item refuses the whole list, while an empty array is a
    // valid empty list.
    if (!item.is_string()) return wrong_type(key, item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::optional<std::vector<std::string>>> ArgReader::optional_text_list(std::string_view key) const {
  return optional_list(find(key), [&] { return text_list(key); });
}

Result<Json> ArgReader::record(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return missing(key);
  if (!v->is_object()) return wrong_type(key, *v, "a map");
  // The closing slash keeps similar keys apart: for key "args" the prefix "/args/" does not match
  // "/args2/x".
  std::string prefix = "/" + json_pointer_token(key) + "/";
  for (const auto& pointer : args_.duplicates) {
    // Only direct fields count. "/args/command" has no slash after the prefix and is refused;
    // "/args/opts/x" has one, so a repeat deeper down is let through with its last value.
    if (pointer.rfind(prefix, 0) == 0 && pointer.find('/', prefix.size()) == std::string::npos) {
      return invalid(key, "duplicate field " + backticked(pointer.substr(prefix.size())));
    }
  }
  return *v;
}

// Null is passed on as a value here, so a command can tell an explicit null from an absent key.
Result<Json> ArgReader::value(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return missing(key);
  return *v;
}

// Keeps references to `top` and `record`, so neither may be a temporary that ends before the
// reader does. The Json that record() returns has to be held in a variable first.
RecordReader::RecordReader(const ArgReader& top, std::string_view key, const Json& record)
    : top_(top), key_(key), record_(record) {}

const Json* RecordReader::find(std::string_view field) const {
  auto it = record_.find(std::string(field));
  return it == record_.end() ? nullptr : &*it;
}

// The record's key goes into the "invalid args" part and the field into the reason, as in "invalid
// args `args` for command `cmd`: missing field `command`".
Error RecordReader::missing(std::string_view field) const {
  return top_.invalid(key_, "missing field " + backticked(field));
}

Error RecordReader::wrong_type(std::string_view field, const Json& found, std::string_view expected) const {
  return top_.invalid(key_, "invalid type: " + describe_json(found) + ", expected " + std::string(expected));
}

Result<std::string> RecordReader::text(std::string_view field) const {
  const Json* v = find(field);
  // Only an absent field is missing. A null goes on to the type test and gives "invalid type:
  // null, expected a string".
  if (!v) return missing(field);
  if (!v->is_string()) return wrong_type(field, *v, "a string");
  return v->get<std::string>();
}

Result<std::optional<std::string>> RecordReader::optional_text(std::string_view field) const {
  const Json* v = find(field);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string()) return wrong_type(field, *v, "a string");
  return std::optional<std::string>(v->get<std::string>());
}

Result<bool> RecordReader::boolean_or(std::string_view field, bool fallback) const {
  const Json* v = find(field);
  // The fallback covers an absent field only; an explicit null is a type error, unlike in
  // optional_boolean.
  if (!v) return fallback;
  if (!v->is_boolean()) return wrong_type(field, *v, "a boolean");
  return v->get<bool>();
}

Result<std::optional<bool>> RecordReader::optional_boolean(std::string_view field) const {
  const Json* v = find(field);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return wrong_type(field, *v, "a boolean");
  return std::optional<bool>(v->get<bool>());
}

Result<uint64_t> RecordReader::unsigned_integer(std::string_view field) const {
  const Json* v = find(field);
  if (!v) return missing(field);
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  return wrong_type(field, *v, "u64");
}

Result<std::optional<uint64_t>> RecordReader::optional_unsigned(std::string_view field) const {
  const Json* v = find(field);
  if (!v || v->is_null()) return std::optional<uint64_t>{};
  if (v->is_number_unsigned()) return std::optional<uint64_t>(v->get<uint64_t>());
  return wrong_type(field, *v, "u64");
}

Result<std::vector<std::string>> RecordReader::text_list(std::string_view field) const {
  const Json* v = find(field);
  // A null is no empty list: it fails the array test below with "expected a sequence".
  if (!v) return missing(field);
  if (!v->is_array()) return wrong_type(field, *v, "a sequence");
  std::vector<std::string> out;
  for (const auto& item : *v) {
    if (!item.is_string()) return wrong_type(field, item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::optional<std::vector<std::string>>> RecordReader::optional_text_list(std::string_view field) const {
  // optional_list takes out null before text_list sees it, which would otherwise report a type
  // error.
  return optional_list(find(field), [&] { return text_list(field); });
}

}  // namespace qorvex
