/*
 * Titles and button names go through the same lower-casing and are then searched for marker
 * substrings, so a marker counts even inside a longer word.
 */
#include "core/guard/private_markers.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace qorvex {
namespace {

template <std::size_t N>
bool holds_marker(std::string_view text, const std::array<std::string_view, N>& markers) {
  // Only the text is lower-cased, not the markers, so a marker written with a capital would never
  // match.
  const std::string lower = lower_case_for_markers(text);
  return std::any_of(markers.begin(), markers.end(),
                     [&](std::string_view marker) { return lower.find(marker) != std::string::npos; });
}

}  // namespace

std::string lower_case_for_markers(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

bool title_marks_private(std::string_view title) { return holds_marker(title, kPrivateTitleMarkers); }

bool buttons_mark_private(const std::vector<std::string>& button_names) {
  // With 3 names 3 are examined, with 200 the first 64; an empty list gives false.
  const std::size_t examined = std::min(button_names.size(), kPrivateButtonsExamined);
  for (std::size_t i = 0; i < examined; ++i) {
    if (holds_marker(button_names[i], kPrivateButtonMarkers)) return true;
  }
  return false;
}

}  // namespace qorvex
