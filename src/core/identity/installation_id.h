// The installation id: the short text by which the cloud knows this installation.
#pragma once

#include "base/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

inline constexpr std::size_t kMinInstallationIdBytes = 16;
inline constexpr std::size_t kMaxInstallationIdBytes = 128;

// Every byte is an ASCII letter, digit, "-" or "_" (the length is checked apart).
bool is_valid_installation_id(std::string_view text);

// The stored item's bytes as an id: 16 to 128 bytes (tested first) that pass
// is_valid_installation_id; nullopt otherwise. Such an id is ASCII, so valid UTF-8.
std::optional<std::string> parse_stored_installation_id(std::string_view stored);

// A fresh id: a random version-4 UUID, 36 lower-case characters with hyphens.
Result<std::string> new_installation_id();

}  // namespace qorvex
