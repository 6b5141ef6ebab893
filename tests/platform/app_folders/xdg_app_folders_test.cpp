/*
 * Checks how XdgAppFolders turns environment variables into the roaming and local data folders of
 * an application. The table test hands it a made-up environment through a lookup callback, so the
 * results do not depend on the machine, and compares both folders with an expected path or error
 * text. The last test takes the default constructor and the real environment, so it can compare
 * nothing but the final path component.
 */
#include "platform/linux/xdg_app_folders.h"

#include <gtest/gtest.h>

#include <map>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  // A name absent from the map is an unset variable, while a name mapped to "" is set but empty.
  std::map<std::string, std::string> env;
  // Expected folder, or the expected error when it starts with "!".
  std::string roaming;
  std::string local;
};

TEST(XdgAppFolders, Table) {
  const Case cases[] = {
      {"defaults under HOME", {{"HOME", "/home/ana"}},
       "/home/ana/.config/uz.test.app", "/home/ana/.local/share/uz.test.app"},
      {"XDG variables win",
       {{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}},
       "/cfg/uz.test.app", "/data/uz.test.app"},
      {"empty XDG variables are ignored",
       {{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}},
       "/home/ana/.config/uz.test.app", "/home/ana/.local/share/uz.test.app"},
      {"relative XDG variables are ignored",
       {{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "./data"}},
       "/home/ana/.config/uz.test.app", "/home/ana/.local/share/uz.test.app"},
      {"XDG variables do not need HOME", {{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}},
       "/cfg/uz.test.app", "/data/uz.test.app"},
      {"HOME missing", {},
       "!the home folder is unknown: HOME is not set", "!the home folder is unknown: HOME is not set"},
      {"HOME empty", {{"HOME", ""}},
       "!the home folder is unknown: HOME is not set", "!the home folder is unknown: HOME is not set"},
      {"HOME relative", {{"HOME", "home/ana"}, {"XDG_DATA_HOME", "/data"}},
       "!the home folder is unknown: HOME is not an absolute path", "/data/uz.test.app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XdgAppFolders folders(
        [&](const char* name) -> std::optional<std::string> {
          // An empty value is passed on as it is, so the code under test has to sort it out
          // itself.
          const auto found = c.env.find(name);
          if (found == c.env.end()) return std::nullopt;
          return found->second;
        },
        "uz.test.app");
    // A failed ASSERT leaves just this lambda, so the local folder is still checked after a
    // failure of the roaming one.
    auto check = [](const Result<fs::path>& got, const std::string& expected) {
      if (expected.starts_with("!")) {
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), expected.substr(1));
      } else {
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(*got, fs::path(expected));
      }
    };
    check(folders.roaming_data_dir(), c.roaming);
    check(folders.local_data_dir(), c.local);
  }
}

TEST(XdgAppFolders, DefaultUsesTheBuildIdentifier) {
  XdgAppFolders folders;
  auto roaming = folders.roaming_data_dir();
  if (!roaming.ok()) GTEST_SKIP() << "this environment has no usable HOME: " << roaming.error();
  EXPECT_EQ(roaming->filename(), "uz.qorvex.companion");
}

}  // namespace
}  // namespace qorvex
