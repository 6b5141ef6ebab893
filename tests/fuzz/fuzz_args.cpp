// libFuzzer target for the argument decoder: any text either decodes to an object whose
// members the readers can walk, or is refused with the argument error; never a crash,
// a hang or a leak. The fuzzer's input is split once: a command name up to the first
// newline, then the argument text.
#include "core/dispatch/args.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto newline = input.find('\n');
  std::string_view command = newline == std::string_view::npos ? "kv_set" : input.substr(0, newline);
  std::string_view text = newline == std::string_view::npos ? input : input.substr(newline + 1);
  auto parsed = qorvex::parse_args(text, command);
  if (!parsed) {
    if (parsed.error().rfind("invalid args ", 0) != 0) __builtin_trap();
    return 0;
  }
  qorvex::ArgReader reader(*parsed, command);
  for (const auto& [key, value] : parsed->object.items()) {
    (void)reader.text(key);
    (void)reader.text_list(key);
    (void)reader.integer(key);
    if (auto record = reader.record(key)) {
      qorvex::RecordReader fields(reader, key, *record);
      for (const auto& [field, unused] : record->items()) (void)fields.optional_text_list(field);
    }
    (void)value.dump();
  }
  return 0;
}
