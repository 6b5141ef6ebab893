// Font files of the system, which the PDF report embeds. The page asks for file names in
// order of preference ("segoeui.ttf", ..., "DejaVuSans.ttf"); the first one found is read.
#pragma once

#include "platform/file_system.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

struct FontFolder {
  std::filesystem::path path;
  bool with_subfolders = false;  // Linux font folders sort fonts into sub-folders
};

// Reads one environment variable; nullopt when it is not set.
using FontEnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Where fonts are looked for. When WINDIR is set and not empty: "<WINDIR>/Fonts" alone,
// without sub-folders, as on Windows (tests point it at a fixture). Otherwise the folders
// that fontconfig reads by default, each with its sub-folders: $XDG_DATA_HOME/fonts (or
// ~/.local/share/fonts), ~/.fonts, then "fonts" in each folder of $XDG_DATA_DIRS (by
// default /usr/local/share and /usr/share). Relative XDG values are ignored.
std::vector<FontFolder> system_font_folders(const FontEnvLookup& env);
// The same with the process environment.
std::vector<FontFolder> system_font_folders();

// A name that may be looked up: one plain file name, so it cannot leave the font folder.
// Refused: empty, ".", anything holding "/", "\", ".." or a NUL character.
bool is_plain_font_name(std::string_view name);

// The bytes of the first readable regular file among `names`, tried in order; for each
// name the folders are tried in order. Names that are not plain are skipped, and so are
// files that cannot be read. nullopt when no name gives a file. Never fails.
std::optional<std::string> find_font_file(FileSystem& files, const std::vector<std::string>& names,
                                          const std::vector<FontFolder>& folders);

}  // namespace qorvex
