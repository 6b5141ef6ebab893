// SHA-256 digests and their lower-case hexadecimal form.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qorvex {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256(std::string_view bytes);
// The digest of `pieces` one after the other, without joining them.
Sha256 sha256(std::span<const std::string_view> pieces);
std::string lower_hex(const std::uint8_t* bytes, std::size_t size);
// The 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);
std::string sha256_hex(std::span<const std::string_view> pieces);

}  // namespace qorvex
