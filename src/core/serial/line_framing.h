// The text rules of the device line protocol: which lines may go out during a firmware
// transfer, how a received line is cleaned, and how a reply is recognised.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

// While an OTA session is active only the transfer's own lines pass: those beginning
// "QORVEX:OTA_BEGIN:" or "QORVEX:OTA_CHUNK:" and exactly "QORVEX:OTA_END" and
// "QORVEX:OTA_ABORT". Without a session every line passes.
bool passes_command_gate(bool ota_active, std::string_view line);

// Drops NUL, carriage-return and line-feed bytes, repairs invalid UTF-8 (U+FFFD), trims
// Unicode white space at both ends. Nothing when the result is empty.
std::optional<std::string> clean_line(std::string_view bytes);

// The first prefix in list order that occurs anywhere in `line` wins, even when another
// one stands earlier in the line; the reply is `line` from that occurrence on.
std::optional<std::string> match_prefixes(std::string_view line, const std::vector<std::string>& prefixes);

}  // namespace qorvex
