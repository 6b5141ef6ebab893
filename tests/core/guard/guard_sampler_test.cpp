/*
 * Checks how GuardSampler turns the front window into a GuardSample: which browser owns it,
 * whether it is private, whether it shows Instagram and whether it could be read at all. The
 * sampler is run in two ways: with a null accessibility pointer, where the title alone counts, and
 * with the fake tree, where the address bar leads and the title is the fallback. With the tree,
 * the sampler keeps entries for windows between samples, so the order of samples within a test
 * matters, and the fake's counters show whether an entry was reused or built again.
 */
#include "core/guard/guard_sampler.h"

#include "core/guard/guard_fakes.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

using testing::FakeAccessibility;
using testing::FakeDesktop;
using testing::FakeField;
using testing::FakeProcesses;

// Keys into processes_.paths. The path behind a pid decides the browser, not the number.
constexpr uint32_t kChromePid = 4100;
constexpr uint32_t kFirefoxPid = 4200;
constexpr uint32_t kEditorPid = 4300;

class GuardSamplerTest : public ::testing::Test {
 protected:
  GuardSamplerTest() {
    processes_.paths = {{kChromePid, "/opt/google/chrome/chrome"},
                        {kFirefoxPid, "/usr/lib/firefox-esr/firefox-esr"},
                        {kEditorPid, "/usr/bin/gedit"}};
    // Just under 8 seconds, so the 7 expected later shows that the value is cut, not rounded.
    desktop_.idle_ms = 7'999;
  }

  // Builds a new sampler for each call, so nothing is carried over from an earlier sample.
  GuardSample title_only(const std::vector<std::string>& enabled) {
    GuardSampler sampler(desktop_, processes_, nullptr);
    return sampler.sample(enabled);
  }

  // A Chrome window `id` whose address bar shows `address`.
  std::shared_ptr<FakeField> chrome_window(uint64_t id, std::string title, std::optional<std::string> address) {
    desktop_.show(id, kChromePid, std::move(title));
    auto field = std::make_shared<FakeField>();
    field->text = std::move(address);
    // The field is shared, not copied: the tree, the text field handed to the sampler and the test
    // all point at it. A later change of its text therefore reaches an entry that was found
    // earlier.
    accessibility_.windows[id].address_bar = field;
    return field;
  }

  FakeDesktop desktop_;
  FakeProcesses processes_;
  FakeAccessibility accessibility_;
  // Declared after the fakes it is built from, so they exist before it and outlive it.
  GuardSampler sampler_{desktop_, processes_, &accessibility_};
  const std::vector<std::string> chrome_only_{"chrome"};
};

TEST_F(GuardSamplerTest, NoForegroundWindowStillReportsTheIdleTime) {
  desktop_.active.reset();
  desktop_.idle_ms = 61'999;
  // Starts from the default sample, so the comparison also demands that browser, flags and pid
  // stay at their defaults.
  GuardSample expected;
  expected.idle_seconds = 61;
  EXPECT_EQ(sampler_.sample(chrome_only_), expected);
  desktop_.idle_ms.reset();
  EXPECT_EQ(sampler_.sample(chrome_only_), GuardSample{}) << "unknown idle time reads 0";
}

TEST_F(GuardSamplerTest, OnlyAnEnabledKnownBrowserIsJudged) {
  struct Case {
    const char* name;
    uint32_t pid;
    std::vector<std::string> enabled;
    std::optional<std::string> browser;
  };
  // Ids match exactly: "Chrome" with a capital is unknown. Pid 9999 has no path in the fake, so
  // its look-up returns an error.
  const Case cases[] = {
      {"enabled browser", kChromePid, {"edge", "chrome"}, "chrome"},
      {"known browser not enabled", kChromePid, {"firefox"}, std::nullopt},
      {"nothing enabled", kChromePid, {}, std::nullopt},
      {"only unknown ids", kChromePid, {"Chrome", "chromium", "google-chrome"}, std::nullopt},
      {"Linux name of a row", kFirefoxPid, {"firefox"}, "firefox"},
      {"not a browser", kEditorPid, {"chrome", "firefox"}, std::nullopt},
      {"process gone", 9999, {"chrome"}, std::nullopt},
      {"window without a process id", 0, {"chrome"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The title says Instagram in each case, so where the flags stay false it is for want of a
    // recognised, enabled browser.
    desktop_.show(77, c.pid, "Instagram - Google Chrome");
    const GuardSample got = title_only(c.enabled);
    EXPECT_EQ(got.browser, c.browser);
    EXPECT_EQ(got.foreground_pid, c.pid) << "the owner is reported whether or not it is a browser";
    EXPECT_EQ(got.idle_seconds, 7u);
    if (!c.browser) {
      EXPECT_FALSE(got.instagram || got.private_window || got.readable) << "no browser: all flags false";
    }
  }
}

TEST_F(GuardSamplerTest, TitleOnlyModeJudgesByTheTitle) {
  struct Case {
    std::string title;
    bool instagram;
    bool private_window;
  };
  // A private marker beats the word: a title with both sets private_window and leaves instagram
  // false. Markers match in capitals too, Latin or Cyrillic.
  const Case cases[] = {
      {"Instagram • Photos - Google Chrome", true, false},
      {"instagram - Google Chrome", false, false},  // the word must be written with a capital I
      {"", false, false},
      {"Instagram - Google Chrome (Incognito)", false, true},
      {"Instagram — Mozilla Firefox Private Browsing", false, true},
      {"INSTAGRAM INPRIVATE", false, true},
      {"Instagram — ПРИВАТНЫЙ ПРОСМОТР", false, true},
      {"Instagram (Инкогнито)", false, true},
      {"Instagram (İNCOGNITO)", true, false},  // İ lower-cases to i and a combining dot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    desktop_.show(5, kChromePid, c.title);
    const GuardSample got = title_only(chrome_only_);
    EXPECT_EQ(got.browser, "chrome");
    EXPECT_EQ(got.instagram, c.instagram);
    EXPECT_EQ(got.private_window, c.private_window);
    EXPECT_TRUE(got.readable) << "title-only mode always reads the window, even an empty title";
  }
}

TEST_F(GuardSamplerTest, TitlesAreReadUpToTheirLimit) {
  // A marker that starts beyond the 511th UTF-16 unit is never seen; "я" is one unit and
  // "😀" two.
  const std::string early = std::string(500, 'a') + " incognito";
  // The title is 510 units long, 500 letters, a space and the 9 of the marker, so it just fits.
  desktop_.show(5, kChromePid, early);
  EXPECT_TRUE(title_only(chrome_only_).private_window);
  std::string late;
  for (int i = 0; i < 252; ++i) late += "😀";  // 504 units
  late += "я incognito";                       // "incognito" would end at unit 516
  desktop_.show(5, kChromePid, late);
  // Emoji, "я" and the space use up 506 units, which leaves room for 5 of the marker's 9 letters.
  // Counted in code points the title is only 263 long, so a limit applied to those would let the
  // marker through.
  EXPECT_FALSE(title_only(chrome_only_).private_window);
  desktop_.show(5, kChromePid, std::string("Instagram \xFF\xFE broken bytes"));
  EXPECT_TRUE(title_only(chrome_only_).instagram) << "ill-formed bytes do not hide the rest";
}

TEST_F(GuardSamplerTest, AddressBarDecidesAndIsFoundOncePerWindow) {
  // The title lacks the word, so a true flag can only come from the address.
  auto bar = chrome_window(11, "Some title - Google Chrome", "https://www.instagram.com/reels/");
  GuardSample first = sampler_.sample(chrome_only_);
  EXPECT_EQ(first.browser, "chrome");
  EXPECT_TRUE(first.instagram);
  EXPECT_FALSE(first.private_window);
  EXPECT_TRUE(first.readable);

  // Here instagram.com stands in the path, and only the host counts.
  bar->text = "https://example.org/instagram.com";
  GuardSample second = sampler_.sample(chrome_only_);
  EXPECT_FALSE(second.instagram);
  EXPECT_TRUE(second.readable);
  EXPECT_EQ(accessibility_.window_lookups, 1) << "the window's entry is kept";
  EXPECT_EQ(accessibility_.address_searches, 1);
  EXPECT_EQ(accessibility_.button_scans, 1);
  EXPECT_EQ(bar->reads, 2) << "later samples only read the current text";

  bar->text = "Instagram";  // text the title rule would take, the address rule does not
  EXPECT_FALSE(sampler_.sample(chrome_only_).instagram);
}

TEST_F(GuardSamplerTest, TitleMarkerWinsOverTheAddressBar) {
  // Title and address pull in different directions: the address alone would set instagram, but a
  // private sample leaves that flag false.
  chrome_window(12, "New Tab - Google Chrome (Incognito)", "instagram.com");
  GuardSample got = sampler_.sample(chrome_only_);
  EXPECT_TRUE(got.private_window);
  EXPECT_FALSE(got.instagram);
  EXPECT_TRUE(got.readable);
  EXPECT_EQ(accessibility_.button_scans, 0) << "a title marker makes the button scan needless";
}

TEST_F(GuardSamplerTest, WindowJudgedPrivateAtFirstSightStaysPrivate) {
  // Firefox's wording marks a Chrome window too, so markers are not tied to the browser that owns
  // the window.
  auto bar = chrome_window(13, "Mozilla Firefox Private Browsing", "instagram.com");
  EXPECT_TRUE(sampler_.sample(chrome_only_).private_window);
  desktop_.titles[13] = "Instagram - Google Chrome";
  bar->text.reset();  // even an unreadable bar does not drop a private entry
  GuardSample later = sampler_.sample(chrome_only_);
  EXPECT_TRUE(later.private_window);
  EXPECT_FALSE(later.instagram);
  EXPECT_TRUE(later.readable);
  EXPECT_EQ(accessibility_.window_lookups, 1);
  // Zero reads over both samples: once a window is judged private, its address is not needed.
  EXPECT_EQ(bar->reads, 0);
}

// A private verdict has two sources: the entry, marked when it is built, and the current title,
// checked again at each sample. This entry was built without a marker, so the later one counts
// only while the title shows it.
TEST_F(GuardSamplerTest, TitleMarkerAppearingLaterMakesTheSamplePrivateButNotTheEntry) {
  chrome_window(14, "Instagram - Google Chrome", "instagram.com");
  EXPECT_TRUE(sampler_.sample(chrome_only_).instagram);
  desktop_.titles[14] = "Instagram (Incognito)";
  EXPECT_TRUE(sampler_.sample(chrome_only_).private_window);
  desktop_.titles[14] = "Instagram - Google Chrome";
  EXPECT_TRUE(sampler_.sample(chrome_only_).instagram) << "the entry itself was never marked";
}

TEST_F(GuardSamplerTest, ButtonNamesMarkPrivateWindowsWithinTheFirst64) {
  struct Case {
    const char* name;
    std::vector<std::string> buttons;
    bool private_window;
  };
  std::vector<std::string> filler(63, "Reload");
  // Places the name behind index other buttons: index 63 makes it the 64th, the last one looked
  // at, and index 64 the 65th.
  auto with_at = [&](std::size_t index, std::string name) {
    std::vector<std::string> buttons(index, "Back");
    buttons.push_back(std::move(name));
    return buttons;
  };
  // Buttons are judged by different wording from titles: "Private browsing help" is no marker
  // here, while the title "Mozilla Firefox Private Browsing" is.
  const Case cases[] = {
      {"no marker", {"Back", "Forward", "Reload", "Private browsing help"}, false},
      {"English, capitals", {"Back", "INCOGNITO (2 windows)"}, true},
      {"Uzbek", {"Inkognito rejim"}, true},
      {"Russian", {"Приватное окно"}, true},
      {"Russian capitals", {"ИНКОГНИТО"}, true},
      {"English phrase", {"You are in a Private Window"}, true},
      {"64th button", with_at(63, "Incognito"), true},
      {"65th button", with_at(64, "Incognito"), false},
  };
  uint64_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new id, because buttons are scanned when an entry is built; a repeated id
    // would be answered from the entry of the case before.
    chrome_window(++id, "Instagram - Google Chrome", "instagram.com");
    accessibility_.windows[id].buttons = c.buttons;
    GuardSample got = sampler_.sample(chrome_only_);
    EXPECT_EQ(got.private_window, c.private_window);
    EXPECT_EQ(got.instagram, !c.private_window);
  }
}

TEST_F(GuardSamplerTest, UnreadableAddressBarFallsBackToTheTitleAndIsLookedUpAgain) {
  struct Case {
    std::string title;
    bool instagram;
    bool readable;
  };
  const Case cases[] = {
      {"Instagram - Google Chrome", true, true},
      {"instagram - Google Chrome", false, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The three cases can share id 21 only because an entry with an unreadable bar is not kept.
    auto bar = chrome_window(21, c.title, std::nullopt);
    // The counters run on through the whole test, so each case measures the difference from here.
    const int lookups = accessibility_.window_lookups;
    const int scans = accessibility_.button_scans;
    for (int round = 0; round < 2; ++round) {
      GuardSample got = sampler_.sample(chrome_only_);
      EXPECT_EQ(got.browser, "chrome");
      EXPECT_EQ(got.instagram, c.instagram);
      EXPECT_FALSE(got.private_window);
      EXPECT_EQ(got.readable, c.readable);
      EXPECT_EQ(sampler_.cached_windows(), 0u) << "the failed entry is dropped";
    }
    EXPECT_EQ(accessibility_.window_lookups - lookups, 2) << "element, search and scan run at every sample";
    EXPECT_EQ(accessibility_.button_scans - scans, 2);
  }
}

TEST_F(GuardSamplerTest, WindowWithoutAnAccessibleTreeIsJudgedByItsTitle) {
  // No tree is registered for id 31, so the fake returns a null window. The two look-ups at the
  // end show that this failure is not remembered, and no search follows it.
  desktop_.show(31, kChromePid, "Instagram - Google Chrome");
  GuardSample got = sampler_.sample(chrome_only_);
  EXPECT_TRUE(got.instagram);
  EXPECT_TRUE(got.readable);
  desktop_.titles[31] = "Instagram (Incognito)";
  got = sampler_.sample(chrome_only_);
  EXPECT_TRUE(got.private_window);
  EXPECT_EQ(accessibility_.window_lookups, 2);
  EXPECT_EQ(accessibility_.address_searches, 0);
}

TEST_F(GuardSamplerTest, CacheIsEmptiedWhenItPasses32Windows) {
  for (uint64_t id = 1; id <= 32; ++id) {
    chrome_window(id, "Google Chrome", "example.org");
    sampler_.sample(chrome_only_);
  }
  EXPECT_EQ(sampler_.cached_windows(), 32u);
  // The new entry goes with the rest, so the count falls to 0 rather than 1. Window 1 must then be
  // built again, and it becomes the only entry.
  chrome_window(33, "Google Chrome", "example.org");
  sampler_.sample(chrome_only_);
  EXPECT_EQ(sampler_.cached_windows(), 0u) << "the 33rd entry empties the cache";
  const int lookups = accessibility_.window_lookups;
  desktop_.show(1, kChromePid, "Google Chrome");
  sampler_.sample(chrome_only_);
  EXPECT_EQ(accessibility_.window_lookups, lookups + 1) << "window 1 is looked up afresh";
  EXPECT_EQ(sampler_.cached_windows(), 1u);
}

TEST_F(GuardSamplerTest, ReusedWindowIdIsANewWindowForAnotherProcess) {
  // Same browser path for all three, so only the pid tells these windows from the first one.
  for (uint32_t pid : {5001u, 5002u, 5003u}) processes_.paths[pid] = "/opt/google/chrome/chrome";
  chrome_window(41, "New Tab - Google Chrome (Incognito)", "https://www.instagram.com/");
  // The cases below rest on this private entry, so the test stops if it was not made.
  ASSERT_TRUE(sampler_.sample(chrome_only_).private_window);
  // The window system hands id 41 out again, to windows of other processes in turn.
  struct Case {
    uint32_t pid;
    const char* title;
    bool private_window;
  };
  // The order matters: the first process comes last, to show that its private entry outlived three
  // other owners of the same id.
  const Case cases[] = {
      {5001, "Instagram", false},
      {5002, "", false},
      {5003, "Instagram - Google Chrome", false},
      {kChromePid, "Instagram - Google Chrome", true},  // the first process again finds its entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pid) + " \"" + c.title + "\"");
    // Replaces owner and title only. The fake finds its tree by id alone, so all owners see the
    // same Instagram address.
    desktop_.show(41, c.pid, c.title);
    GuardSample got = sampler_.sample(chrome_only_);
    EXPECT_EQ(got.private_window, c.private_window);
    EXPECT_EQ(got.instagram, !c.private_window) << "the address bar decides";
    EXPECT_TRUE(got.readable);
  }
  // The first process and the three new ones make 4; the return to the first process adds none.
  EXPECT_EQ(accessibility_.window_lookups, 4) << "one look-up per process";
}

}  // namespace
}  // namespace qorvex
