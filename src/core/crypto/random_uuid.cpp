/*
 * Draws 16 random bytes, sets the version and variant bits and writes the result as hyphenated
 * hexadecimal.
 */
#include "core/crypto/random_uuid.h"

#include "base/system_random.h"

#include <array>

namespace qorvex {

Result<std::string> random_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (fill_system_random(b.data(), b.size()) != 0) return Error{"the random source failed"};
  // Six bits become fixed and 122 stay random: 0xAB turns into 0x4B here, and 0xFF in byte 8 into
  // 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0F];
  }
  return out;
}


}  // namespace qorvex
