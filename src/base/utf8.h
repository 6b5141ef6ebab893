// UTF-8 repair for bytes that arrive from outside (served pages, decoded request paths),
// and the pieces for walking the repaired text by code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qorvex {

// Returns `bytes` unchanged when they are valid UTF-8; otherwise each maximal ill-formed
// subsequence becomes one U+FFFD, as browsers decode it.
std::string to_valid_utf8(std::string_view bytes);

// Whether `bytes` are valid UTF-8: what to_valid_utf8 would return unchanged, told without
// making a copy.
bool is_valid_utf8(std::string_view bytes);

// The code points of `bytes`, with the same replacement of ill-formed subsequences.
std::u32string utf8_code_points(std::string_view bytes);

// Byte length of the sequence that `lead` starts; the text must be valid UTF-8 (as
// to_valid_utf8 returns it).
std::size_t utf8_sequence_length(unsigned char lead);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

}  // namespace qorvex
