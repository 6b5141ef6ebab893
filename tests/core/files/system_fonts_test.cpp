/*
 * Checks the three parts of finding a system font: which folders an environment leads to, which
 * names may be looked up, and which file's contents come back. The environment is passed in as a
 * function, so the folder table leaves the process environment alone. The search itself runs on a
 * real folder tree.
 */
#include "core/files/system_fonts.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The lambda owns the map, so the lookup outlives this call. An absent variable gives nullopt and
// one set to "" gives an empty string; the folder table uses both.
FontEnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

std::vector<std::string> paths_of(const std::vector<FontFolder>& folders) {
  std::vector<std::string> out;
  for (const auto& f : folders) out.push_back(f.path.string() + (f.with_subfolders ? " (tree)" : ""));
  return out;
}

TEST(SystemFontFolders, Table) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> expected;
  };
  // A non-empty WINDIR stands alone, without subfolders. In the third row the relative `rel` is
  // dropped and the trailing slash of /usr/share/ makes no difference; in the last, the repeated
  // /usr/share counts once.
  const Case cases[] = {
      {{{"WINDIR", "/fixture"}, {"HOME", "/home/u"}}, {"/fixture/Fonts"}},
      {{{"HOME", "/home/u"}},
       {"/home/u/.local/share/fonts (tree)", "/home/u/.fonts (tree)", "/usr/local/share/fonts (tree)",
        "/usr/share/fonts (tree)"}},
      {{{"WINDIR", ""}, {"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/opt/share:rel:/usr/share/"}},
       {"/data/fonts (tree)", "/home/u/.fonts (tree)", "/opt/share/fonts (tree)", "/usr/share/fonts (tree)"}},
      {{{"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", "/usr/share:/usr/share"}}, {"/usr/share/fonts (tree)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(paths_of(system_font_folders(env_of(c.env))), c.expected);
}

TEST(PlainFontName, Table) {
  const std::pair<std::string, bool> cases[] = {
      {"segoeui.ttf", true},   {"Arial Unicode.ttf", true}, {"DejaVuSans-Bold.ttf", true},
      {"", false},             {".", false},                {"..", false},
      {"../x.ttf", false},     {"a..ttf", false},           {"sub/x.ttf", false},
      {"sub\\x.ttf", false},   {"/x.ttf", false},           {std::string("x\0.ttf", 6), false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(is_plain_font_name(name), ok) << name;
}

TEST(FindFontFile, SearchesFontTreesInTheOrderOfNamesThenFolders) {
  ScratchDir dir;
  const fs::path user = dir / "user-fonts";
  const fs::path system = dir / "system-fonts";
  fs::create_directories(user);
  fs::create_directories(system / "truetype" / "dejavu");
  fs::create_directories(system / "truetype" / "arial.ttf");  // a folder, never read
  std::ofstream(system / "truetype" / "dejavu" / "DejaVuSans.ttf") << "system dejavu";
  std::ofstream(system / "truetype" / "dejavu" / "DejaVuSans-Bold.ttf") << "system dejavu bold";
  std::ofstream(user / "DejaVuSans-Bold.ttf") << "user dejavu bold";
  // A search that followed this link would go through truetype/loop/truetype/loop without end.
  fs::create_directory_symlink(system, system / "truetype" / "loop");  // a link back up

  const std::vector<FontFolder> folders = {{user, true}, {system, true}, {dir / "absent", true}};
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> expected;
  };
  // Names rank above folders: in the first row DejaVuSans.ttf from the second folder beats
  // DejaVuSans-Bold.ttf from the first, as it is named earlier.
  const Case cases[] = {
      {{"segoeui.ttf", "arial.ttf", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}, "system dejavu"},
      {{"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}, "user dejavu bold"},
      {{"dejavu", "truetype"}, std::nullopt},
      {{"../system-fonts/truetype/dejavu/DejaVuSans.ttf"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_font_file(system_file_system(), c.names, folders), c.expected) << c.names.front();
}

}  // namespace
}  // namespace qorvex
