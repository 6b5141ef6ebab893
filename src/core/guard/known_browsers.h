// The browsers the focus guard knows, shared by the sampler and the running-browser scan.
// A browser is recognised by the file name of its program: the Windows name and the names
// its builds use on Linux sit in the same row, so an id means one browser everywhere. Like
// "browser.exe" on Windows, any program file named "browser" counts as Yandex's browser.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qorvex {

struct KnownBrowser {
  std::string_view id;  // what the front end and the samples use
  // Program file names in lower case; unused places are empty.
  std::array<std::string_view, 4> executables;
};

// Seven rows in a fixed order; the first row that names a file wins.
extern const std::array<KnownBrowser, 7> kKnownBrowsers;

// The id of the browser whose program file is called `file_name`. ASCII letters are
// compared without regard to case; anything else must match exactly, so a helper program
// whose name merely begins with a browser's name is no browser.
std::optional<std::string_view> browser_for_executable(std::string_view file_name);

// The last component of a program path ("/usr/lib/firefox/firefox" -> "firefox").
std::string_view executable_file_name(std::string_view image_path);

}  // namespace qorvex
