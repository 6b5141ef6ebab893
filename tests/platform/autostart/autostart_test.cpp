/*
 * Checks the quoting of arguments for the Exec line of a desktop entry, and how an autostart entry
 * is switched on, off and read back. The autostart tests give LaunchAtLogon a folder of their own
 * under the temporary folder, with the process id in its name so that parallel runs do not meet.
 * They then compare what is_enabled reports with the entry file on disk.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

TEST(QuoteExecArgument, QuotesWhatTheDesktopEntrySpecReserves) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/usr/bin/qorvex", "/usr/bin/qorvex"},
      {"--background", "--background"},
      {"/opt/My Apps/qorvex", "\"/opt/My Apps/qorvex\""},
      {"/tmp/a\"b", "\"/tmp/a\\\"b\""},
      {"/tmp/$HOME", "\"/tmp/\\$HOME\""},
      {"/tmp/100%", "\"/tmp/100%%\""},
      {"/tmp/back\\slash", "\"/tmp/back\\\\slash\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_exec_argument(c.in), c.out) << c.in;
}

TEST(LaunchAtLogon, EnableWritesAnEntryThatStartsInTheBackgroundAndDisableRemovesIt) {
  fs::path dir = fs::temp_directory_path() / ("qorvex-autostart-" + std::to_string(::getpid()));
  // Leftovers of an earlier run with the same process id would make the first is_enabled check
  // fail.
  fs::remove_all(dir);
  LaunchAtLogon logon(dir, "uz.qorvex.companion", "Qorvex", "/opt/Qorvex App/qorvex", {"--background"});

  EXPECT_FALSE(*logon.is_enabled());
  ASSERT_TRUE(logon.enable().ok());
  EXPECT_TRUE(*logon.is_enabled());
  std::ifstream in(dir / "uz.qorvex.companion.desktop");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program path holds a blank and is quoted, while the plain argument stays bare.
  EXPECT_NE(text.find("Exec=\"/opt/Qorvex App/qorvex\" --background\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=Qorvex\n"), std::string::npos);

  ASSERT_TRUE(logon.disable().ok());
  EXPECT_FALSE(*logon.is_enabled());
  EXPECT_TRUE(logon.disable().ok()) << "disabling twice is not an error";
  fs::remove_all(dir);
}

TEST(LaunchAtLogon, AnEntryHiddenByTheUserCountsAsOff) {
  fs::path dir = fs::temp_directory_path() / ("qorvex-autostart-hidden-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the entry is complete before
  // is_enabled looks at it.
  std::ofstream(dir / "id.desktop") << "[Desktop Entry]\nType=Application\nHidden=true\n";
  LaunchAtLogon logon(dir, "id", "Qorvex", "/usr/bin/qorvex", {"--background"});
  EXPECT_FALSE(*logon.is_enabled());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qorvex
