/*
 * Pins how a display name is chosen from os-release text and how the whole system record is built
 * around it. The table test hands text straight to os_release_name. The fixture tests place
 * os-release files under a scratch root and pass that root, with host and machine strings, to
 * collect_os_info, so their results don't depend on the machine running them. The last test leaves
 * those facts out and can therefore check only properties that hold on any Linux host.
 */
#include "core/osinfo/os_info.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

TEST(OsReleaseName, Table) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> expected;
  };
  // In double quotes a backslash disappears before a quote, a dollar sign or another backslash but
  // stays before other characters, so \x remains \x. A quoted but empty PRETTY_NAME counts as
  // missing, and nullopt means that neither key gave a usable value.
  const Case cases[] = {
      {"debian 12",
       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
       "ID=debian\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"pretty name after name", "NAME=Fedora\nPRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40"},
      {"name when no pretty name", "NAME=Arch\nID=arch\n", "Arch"},
      {"empty pretty name falls back to name", "PRETTY_NAME=\"\"\nNAME=\"Alpine\"\n", "Alpine"},
      {"escapes in double quotes", R"(PRETTY_NAME="Say \"hi\" \$HOME \\ \x")", R"(Say "hi" $HOME \ \x)"},
      {"single quotes are literal", R"(PRETTY_NAME='a \"b\"')", R"(a \"b\")"},
      {"unquoted with escaped blank", R"(PRETTY_NAME=My\ Linux)", "My Linux"},
      {"comments, blanks and CRLF", "# PRETTY_NAME=\"commented\"\n\n  PRETTY_NAME=\"Spaced\"  \r\n", "Spaced"},
      {"similar keys do not count", "PRETTY_NAME_X=\"no\"\nXNAME=no\n", std::nullopt},
      {"line without equals sign", "PRETTY_NAME\n", std::nullopt},
      {"empty file", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(os_release_name(c.text), c.expected);
  }
}

class OsInfoTest : public ::testing::Test {
 protected:
  // Pass the path without a leading slash: joining an absolute path would discard the scratch root
  // and write to the real system location.
  void write_release(const char* relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << text;
  }
  OsFacts facts(std::string hostname = "desk-01", std::string machine = "x86_64") {
    return OsFacts{root.path(), std::move(hostname), std::move(machine)};
  }

  testing::ScratchDir root;
};

TEST_F(OsInfoTest, RecordFromFixtureInFieldOrder) {
  write_release("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  const OsInfo info = collect_os_info(system_file_system(), facts());
  // Comparing the dumped text rather than single members also pins the order of the fields.
  EXPECT_EQ(to_json(info).dump(),
            R"j({"platform":"linux","name":"Debian GNU/Linux 12 (bookworm)","build":0,"windows11":false,)j"
            R"j("hostname":"desk-01","arch":"x86_64","material":false})j");
}

TEST_F(OsInfoTest, FallsBackToUsrLibThenToLinux) {
  write_release("usr/lib/os-release", "PRETTY_NAME=\"Vendor OS\"\n");
  EXPECT_EQ(collect_os_info(system_file_system(), facts()).name, "Vendor OS");

  // The usr/lib file is still in place, so this shows that etc wins when both exist.
  write_release("etc/os-release", "PRETTY_NAME=\"Admin OS\"\n");
  EXPECT_EQ(collect_os_info(system_file_system(), facts()).name, "Admin OS");

  // A second root is needed because the fixture's own root now holds both files.
  testing::ScratchDir empty;
  EXPECT_EQ(collect_os_info(system_file_system(), OsFacts{empty.path(), "h", "x86_64"}).name, "Linux");
}

TEST_F(OsInfoTest, HostNameAndMachineFallbacks) {
  struct Case {
    std::string hostname;
    std::string machine;
    std::string expected_host;
    std::string expected_arch;
  };
  // A host name made up of blanks is replaced, yet "  spaced" keeps its leading blanks: the value
  // is tested for content but not trimmed.
  const Case cases[] = {
      {"desk-01", "aarch64", "desk-01", "aarch64"},
      {"  spaced", "x86_64", "  spaced", "x86_64"},
      {"   ", "x86_64", "Linux PC", "x86_64"},
      {"", "", "Linux PC", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostname);
    const OsInfo info = collect_os_info(system_file_system(), facts(c.hostname, c.machine));
    EXPECT_EQ(info.hostname, c.expected_host);
    EXPECT_EQ(info.arch, c.expected_arch);
  }
}

TEST_F(OsInfoTest, TextsThatAreNotUtf8StillSerialise) {
  // 0xFF and 0xFE never occur in valid UTF-8. Each becomes U+FFFD, the bytes EF BF BD, before the
  // record reaches the JSON writer, which would otherwise throw on them.
  write_release("etc/os-release", "PRETTY_NAME=\"Bad \xFF name\"\n");
  const OsInfo info = collect_os_info(system_file_system(), facts("host\xFE", "x86_64"));
  EXPECT_EQ(info.name, "Bad \xEF\xBF\xBD name");
  EXPECT_EQ(info.hostname, "host\xEF\xBF\xBD");
  EXPECT_NO_THROW(to_json(info).dump());
}

TEST(OsInfoOfThisMachine, NeverFailsAndStaysTruthful) {
  const OsInfo info = collect_os_info(system_file_system());
  EXPECT_EQ(info.platform, "linux");
  EXPECT_FALSE(info.name.empty());
  EXPECT_FALSE(info.hostname.empty());
  EXPECT_FALSE(info.arch.empty());
  EXPECT_EQ(info.build, 0u);
  EXPECT_FALSE(info.windows11);
  EXPECT_FALSE(info.material);
}

}  // namespace
}  // namespace qorvex
