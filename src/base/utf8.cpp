#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace qorvex {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Range {
  std::uint8_t low;
  std::uint8_t high;
};

// Length of the valid sequence at the start of `bytes`, or 0 when the sequence is
// ill-formed; `consumed` then tells how many bytes form its maximal ill-formed prefix.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t& consumed) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  consumed = 1;
  if (lead < 0x80) return 1;

  constexpr Range kTail{0x80, 0xBF};
  Range second = kTail;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead == 0xE0) {
    length = 3, second = {0xA0, 0xBF};  // no overlong forms
  } else if (lead == 0xED) {
    length = 3, second = {0x80, 0x9F};  // no surrogates
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    length = 3;
  } else if (lead == 0xF0) {
    length = 4, second = {0x90, 0xBF};
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    length = 4;
  } else if (lead == 0xF4) {
    length = 4, second = {0x80, 0x8F};  // nothing above U+10FFFF
  } else {
    return 0;
  }

  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return 0;
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    const Range range = i == 1 ? second : kTail;
    if (byte < range.low || byte > range.high) return 0;
    consumed = i + 1;
  }
  return length;
}

// Whether the eight bytes at `bytes` are all ASCII.
bool is_ascii_word(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

char32_t decode_sequence(std::string_view sequence) {
  const auto lead = static_cast<std::uint8_t>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t value = lead & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    value = (value << 6) | (static_cast<std::uint8_t>(sequence[i]) & 0x3F);
  }
  return value;
}

// Calls `emit` with each well-formed sequence of `bytes` in turn, and with an empty view
// for each maximal ill-formed subsequence, the unit browsers replace with one U+FFFD.
template <class Emit>
void for_each_sequence(std::string_view bytes, Emit emit) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence_length(bytes.substr(pos), consumed);
    if (length == 0) {
      emit(std::string_view());
      pos += consumed;
    } else {
      emit(bytes.substr(pos, length));
      pos += length;
    }
  }
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for_each_sequence(bytes, [&out](std::string_view sequence) {
    if (sequence.empty()) {
      out += kReplacement;
    } else {
      out.append(sequence);
    }
  });
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII, most of a JSON document, eight bytes at a time.
    if (bytes.size() - pos >= 8 && is_ascii_word(bytes.data() + pos)) {
      pos += 8;
      continue;
    }
    if (static_cast<std::uint8_t>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence_length(bytes.substr(pos), consumed);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::u32string utf8_code_points(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for_each_sequence(bytes, [&out](std::string_view sequence) {
    out += sequence.empty() ? U'\uFFFD' : decode_sequence(sequence);
  });
  return out;
}

}  // namespace qorvex
