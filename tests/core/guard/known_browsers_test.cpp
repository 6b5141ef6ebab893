/*
 * Pins down three steps of browser detection: the table of known browsers, the lookup from an
 * executable's file name to a browser id, and the scan that turns a process listing into a list of
 * ids. The first two are tested as plain functions. The scan reads a fake process source, whose
 * listing the test replaces between checks.
 */
#include "core/guard/known_browsers.h"
#include "core/guard/running_browsers.h"

#include "core/guard/guard_fakes.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

// The comparison covers ids and order together, so adding, dropping or moving a row fails here.
TEST(KnownBrowsers, SevenRowsInTheirOrder) {
  std::vector<std::string_view> ids;
  for (const auto& row : kKnownBrowsers) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string_view>{"chrome", "edge", "firefox", "yandex", "opera", "brave", "vivaldi"}));
}

// A name has to match as a whole: "chrome-sandbox" starts with a browser's name and yields
// nothing, and so does "chrome " for its trailing space. Full-width letters are not taken for
// their ASCII counterparts.
TEST(KnownBrowsers, MatchesWholeFileNamesIgnoringAsciiCase) {
  struct Case {
    const char* file;
    const char* id;  // nullptr: no browser
  };
  const Case cases[] = {
      {"chrome.exe", "chrome"},     {"CHROME.EXE", "chrome"},       {"chrome", "chrome"},
      {"chromium", "chrome"},       {"chromium-browser", "chrome"}, {"msedge", "edge"},
      {"MsEdge.exe", "edge"},       {"firefox", "firefox"},         {"firefox-esr", "firefox"},
      {"firefox-bin", "firefox"},   {"browser.exe", "yandex"},      {"yandex_browser", "yandex"},
      {"opera", "opera"},           {"brave", "brave"},             {"vivaldi-bin", "vivaldi"},
      {"Vivaldi.exe", "vivaldi"},   {"chrome_crashpad_handler", nullptr},
      {"chrome-sandbox", nullptr},  {"firefox.sh", nullptr},        {"vivaldi", nullptr},
      {"browser", "yandex"},         {"", nullptr},                  {"chrome ", nullptr},
      {"ｃｈｒｏｍｅ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto got = browser_for_executable(c.file);
    if (c.id) {
      // Stops the test before the dereference below when there is no match.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.id);
    } else {
      EXPECT_FALSE(got.has_value());
    }
  }
  EXPECT_EQ(executable_file_name("/usr/lib/firefox-esr/firefox-esr"), "firefox-esr");
  EXPECT_EQ(executable_file_name("chrome"), "chrome");
}

TEST(RunningBrowsers, ListedOnceInTheOrderOfTheirFirstProcess) {
  testing::FakeProcesses processes;
  // firefox-esr (230) and firefox (800) share one id, which keeps the place of process 230.
  // Likewise chromium adds nothing after chrome.
  processes.listing = {{1, "systemd"},       {230, "firefox-esr"}, {231, "firefox-esr"}, {400, "chrome"},
                       {401, "chrome"},      {402, "Chrome.exe"},  {500, "chromium"},    {600, "msedge-helper"},
                       {700, "vivaldi-bin"}, {800, "firefox"}};
  EXPECT_EQ(list_running_browsers(processes), (std::vector<std::string>{"firefox", "chrome", "vivaldi"}));
  processes.listing = {{1, "init"}, {2, "bash"}};
  EXPECT_TRUE(list_running_browsers(processes).empty());
  // The listing holds a browser here, so the empty result can come only from the failure flag.
  processes.listing = {{1, "chrome"}};
  processes.list_fails = true;
  EXPECT_TRUE(list_running_browsers(processes).empty()) << "an unreadable list reads as no browser";
}

}  // namespace
}  // namespace qorvex
