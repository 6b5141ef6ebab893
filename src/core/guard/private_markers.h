// How a private (incognito) browser window gives itself away: words in its title, or in
// the names of its toolbar buttons. Titles and names are UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

// Words that browsers put in the title of a private window, in lower case.
inline constexpr std::array<std::string_view, 5> kPrivateTitleMarkers = {
    "inprivate", "private browsing", "приватный просмотр", "инкогнито", "incognito"};
// Words in the name of the button that a private window shows, in lower case.
inline constexpr std::array<std::string_view, 5> kPrivateButtonMarkers = {
    "incognito", "инкогнито", "inkognito", "private window", "приватное окно"};
// Only the first buttons of a window are looked at.
inline constexpr std::size_t kPrivateButtonsExamined = 64;

// Whether the title, lower-cased by the Unicode default case mapping, holds a title marker.
bool title_marks_private(std::string_view title);

// Whether one of the first kPrivateButtonsExamined names, lower-cased the same way, holds a
// button marker.
bool buttons_mark_private(const std::vector<std::string>& button_names);

// `text` lower-cased by the Unicode default case mapping, whatever the user's language
// (the dotted capital I becomes "i" and a combining dot, so that it does not read as a
// plain "i"). Ill-formed UTF-8 becomes U+FFFD.
std::string lower_case_for_markers(std::string_view text);

}  // namespace qorvex
