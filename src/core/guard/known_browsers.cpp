/*
 * Maps a program's path to a browser id in two steps: cut the path down to its file name, then
 * look that name up in a fixed table.
 */
#include "core/guard/known_browsers.h"

namespace qorvex {

// Executable names must be written in lower case, because the comparison folds only the other
// side: "Chrome.EXE" matches "chrome.exe", but an entry with a capital would never match.
const std::array<KnownBrowser, 7> kKnownBrowsers = {{
    {"chrome", {"chrome.exe", "chrome", "chromium", "chromium-browser"}},
    {"edge", {"msedge.exe", "msedge"}},
    {"firefox", {"firefox.exe", "firefox", "firefox-esr", "firefox-bin"}},
    {"yandex", {"browser.exe", "browser", "yandex_browser"}},
    {"opera", {"opera.exe", "opera"}},
    {"brave", {"brave.exe", "brave"}},
    {"vivaldi", {"vivaldi.exe", "vivaldi-bin"}},
}};

namespace {

bool equals_ascii_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> browser_for_executable(std::string_view file_name) {
  if (file_name.empty()) return std::nullopt;
  for (const KnownBrowser& browser : kKnownBrowsers) {
    for (std::string_view executable : browser.executables) {
      if (!executable.empty() && equals_ascii_ignoring_case(file_name, executable)) return browser.id;
    }
  }
  return std::nullopt;
}

std::string_view executable_file_name(std::string_view image_path) {
  const std::size_t slash = image_path.rfind('/');
  // The result is a view into image_path. "/opt/brave/brave" gives "brave"; a path ending in a
  // slash gives an empty name, which the lookup rejects.
  return slash == std::string_view::npos ? image_path : image_path.substr(slash + 1);
}

}  // namespace qorvex
