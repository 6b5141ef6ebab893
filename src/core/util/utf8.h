// UTF-8 repair for bytes that arrive from outside (served pages, decoded request paths).
#pragma once

#include <string>
#include <string_view>

namespace qorvex {

// Returns `bytes` unchanged when they are valid UTF-8; otherwise each maximal ill-formed
// subsequence becomes one U+FFFD, as browsers decode it.
std::string to_valid_utf8(std::string_view bytes);

// The code points of `bytes`, with the same replacement of ill-formed subsequences.
std::u32string utf8_code_points(std::string_view bytes);

}  // namespace qorvex
