// Standard base64 (alphabet "A-Z a-z 0-9 + /", "=" padding), the form in which bytes
// cross the command boundary.
#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace qorvex {

// Padded to a multiple of four characters, no line breaks; no bytes give "".
std::string base64_encode(std::string_view bytes);

// Accepts only the canonical encoding: length a multiple of four, "=" only as the padding
// of the last group, zero in the bits the last symbol carries beyond the data, and no
// other character (white space and line breaks included). "" decodes to no bytes.
// The error text names the reason; callers that report a bare code drop it.
Result<std::string> base64_decode_strict(std::string_view text);

}  // namespace qorvex
