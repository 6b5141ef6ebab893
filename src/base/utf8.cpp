#include "base/utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qorvex {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The well-formed sequences of UTF-8 as a state machine over bytes. A state is a bit
// offset into a row of `kSteps`; the row of a byte holds at each state's offset the state
// that byte leads to. kInvalid is 0, so every byte a state does not expect leads there,
// and nothing leads out of it.
enum State : std::uint8_t {
  kInvalid = 0,
  kBoundary = 6,  // between sequences
  kOneMore = 12,  // one continuation byte still to come
  kTwoMore = 18,
  kThreeMore = 24,
  kAfterE0 = 30,  // A0..BF next: no overlong three-byte forms
  kAfterED = 36,  // 80..9F next: no surrogates
  kAfterF0 = 42,  // 90..BF next: no overlong four-byte forms
  kAfterF4 = 48,  // 80..8F next: nothing above U+10FFFF
};

constexpr std::array<std::uint64_t, 256> make_steps() {
  std::array<std::uint64_t, 256> steps{};
  auto add = [&steps](unsigned low, unsigned high, State from, State to) {
    for (unsigned byte = low; byte <= high; ++byte) steps[byte] |= std::uint64_t{to} << from;
  };
  add(0x00, 0x7F, kBoundary, kBoundary);
  add(0xC2, 0xDF, kBoundary, kOneMore);
  add(0xE0, 0xE0, kBoundary, kAfterE0);
  add(0xE1, 0xEC, kBoundary, kTwoMore);
  add(0xED, 0xED, kBoundary, kAfterED);
  add(0xEE, 0xEF, kBoundary, kTwoMore);
  add(0xF0, 0xF0, kBoundary, kAfterF0);
  add(0xF1, 0xF3, kBoundary, kThreeMore);
  add(0xF4, 0xF4, kBoundary, kAfterF4);
  add(0x80, 0xBF, kOneMore, kBoundary);
  add(0x80, 0xBF, kTwoMore, kOneMore);
  add(0x80, 0xBF, kThreeMore, kTwoMore);
  add(0xA0, 0xBF, kAfterE0, kOneMore);
  add(0x80, 0x9F, kAfterED, kOneMore);
  add(0x90, 0xBF, kAfterF0, kTwoMore);
  add(0x80, 0x8F, kAfterF4, kTwoMore);
  return steps;
}

constexpr std::array<std::uint64_t, 256> kSteps = make_steps();

// The state after `byte` in `state`. Without branches, so mixed text costs no
// mispredictions.
std::uint64_t step(std::uint64_t state, char byte) {
  return (kSteps[static_cast<std::uint8_t>(byte)] >> state) & 63;
}

// Length of the valid sequence at the start of `bytes` (not empty), or 0 when the
// sequence is ill-formed; `consumed` then tells how many bytes form its maximal ill-formed
// prefix.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t& consumed) {
  std::uint64_t state = kBoundary;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    state = step(state, bytes[i]);
    if (state == kBoundary) {
      consumed = i + 1;
      return consumed;
    }
    if (state == kInvalid) {
      consumed = i == 0 ? 1 : i;
      return 0;
    }
  }
  consumed = bytes.size();
  return 0;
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
  constexpr std::size_t kBlock = 8;
  std::uint64_t state = kBoundary;
  std::size_t pos = 0;
  for (; bytes.size() - pos >= kBlock; pos += kBlock) {
    // Runs of ASCII, most of a JSON document, are skipped a block at a time.
    if (state == kBoundary && is_ascii_word(bytes.data() + pos)) continue;
    for (std::size_t i = 0; i < kBlock; ++i) state = step(state, bytes[pos + i]);
    if (state == kInvalid) return false;
  }
  for (; pos < bytes.size(); ++pos) state = step(state, bytes[pos]);
  return state == kBoundary;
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
