/*
 * Judges outgoing lines during a firmware transfer and turns received bytes into replies. A
 * received line goes through clean_line first and match_prefixes second. The functions keep no
 * state, and the two decoding helpers depend on the text having been made valid UTF-8 beforehand.
 */
#include "core/serial/line_framing.h"

#include "base/utf8.h"

namespace qorvex {
namespace {

bool is_unicode_space(char32_t c) {
  // The zero-width characters U+200B and U+FEFF are not in this set, so they stay in a line and
  // end the trimming.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length in bytes of the UTF-8 sequence that starts with `lead` (the text is valid).
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

char32_t decode_at(std::string_view text, std::size_t pos, std::size_t len) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  switch (len) {
    // The bytes E2 80 89 give 2 << 12, 0 << 6 and 9, together U+2009, which counts as white space.
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

}  // namespace

bool passes_command_gate(bool ota_active, std::string_view line) {
  if (!ota_active) return true;
  // Both prefixes are 17 bytes long and compared exactly, so a leading blank is enough for a
  // refusal.
  if (line.size() >= 17 && (line.starts_with("QORVEX:OTA_BEGIN:") || line.starts_with("QORVEX:OTA_CHUNK:")))
    return true;
  return line == "QORVEX:OTA_END" || line == "QORVEX:OTA_ABORT";
}

std::optional<std::string> clean_line(std::string_view bytes) {
  std::string kept;
  kept.reserve(bytes.size());
  for (char c : bytes) {
    if (c != '\0' && c != '\r' && c != '\n') kept.push_back(c);
  }
  // The repair comes after the removal, since dropping a byte can change which sequences are
  // valid.
  const std::string text = to_valid_utf8(kept);

  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = sequence_length(static_cast<unsigned char>(text[begin]));
    if (!is_unicode_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Continuation bytes have the form 10xxxxxx; stepping back over them finds the lead byte of
    // the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_unicode_space(decode_at(text, start, end - start))) break;
    end = start;
  }
  if (end == begin) return std::nullopt;
  return text.substr(begin, end - begin);
}

std::optional<std::string> match_prefixes(std::string_view line, const std::vector<std::string>& prefixes) {
  for (const auto& prefix : prefixes) {
    // With the list "B:", "A:" the line "xA:1 B:2" yields "B:2". An empty prefix matches every
    // line at its start.
    auto pos = line.find(prefix);
    if (pos != std::string_view::npos) return std::string(line.substr(pos));
  }
  return std::nullopt;
}

}  // namespace qorvex
