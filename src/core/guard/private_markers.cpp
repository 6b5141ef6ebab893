#include "core/guard/private_markers.h"

#include "base/utf8.h"

#include <algorithm>

namespace qorvex {
namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

template <std::size_t N>
bool holds_marker(std::string_view text, const std::array<std::string_view, N>& markers) {
  const std::string lower = lower_case_for_markers(text);
  return std::any_of(markers.begin(), markers.end(),
                     [&](std::string_view marker) { return lower.find(marker) != std::string::npos; });
}

}  // namespace

std::string lower_case_for_markers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : utf8_code_points(text)) {
    if (cp >= U'A' && cp <= U'Z') {
      cp += 0x20;
    } else if (cp >= 0x0410 && cp <= 0x042F) {  // А..Я
      cp += 0x20;
    } else if (cp >= 0x0400 && cp <= 0x040F) {  // Ѐ..Џ
      cp += 0x50;
    } else if (cp == 0x212A) {  // Kelvin sign
      cp = U'k';
    } else if (cp == 0x0130) {  // İ
      out += "i\xCC\x87";
      continue;
    }
    append_utf8(out, cp);
  }
  return out;
}

bool title_marks_private(std::string_view title) { return holds_marker(title, kPrivateTitleMarkers); }

bool buttons_mark_private(const std::vector<std::string>& button_names) {
  const std::size_t examined = std::min(button_names.size(), kPrivateButtonsExamined);
  for (std::size_t i = 0; i < examined; ++i) {
    if (holds_marker(button_names[i], kPrivateButtonMarkers)) return true;
  }
  return false;
}

}  // namespace qorvex
