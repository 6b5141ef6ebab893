/*
 * Checks how text is lower-cased before private-browsing markers are looked for, and which markers
 * count in a window title as against a button's label.
 */
#include "core/guard/private_markers.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

// Lower-casing may change a text's length: U+0130 becomes an i plus a combining dot, and a stray
// 0xFF byte becomes U+FFFD instead of failing the call.
TEST(PrivateMarkers, LowerCasingKeepsEverythingAMarkerCouldMatch) {
  struct Case {
    std::string text;
    std::string lower;
  };
  const Case cases[] = {
      {"InPrivate", "inprivate"},
      {"ПРИВАТНЫЙ ПРОСМОТР", "приватный просмотр"},
      {"ЁЖИК Ѓ", "ёжик ѓ"},
      {"\u212Aelvin", "kelvin"},
      {"\u0130NCOGNITO", "i\u0307ncognito"},
      {"ÀÉ ΣΤ ｉ", "àé στ ｉ"},
      {"ΙΔΙΩΤΙΚΗ ΠΕΡΙΗΓΗΣΗ ΣΑΣ", "ιδιωτικη περιηγηση σας"},  // a final sigma as such
      {"ѢѲ ҐЄЇ ӀӘ", "ѣѳ ґєї ӏә"},                                // Cyrillic past the basic block
      {"\u0130\u0131I", "i\u0307\u0131i"},  // Turkish letters: the root mapping, not the Turkish one
      {"\U00010400", "\U00010428"},           // outside the basic plane
      {std::string("a\xFF"), "a\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lower_case_for_markers(c.text), c.lower);
  }
}

// The same text goes through both checks with opposite results, so merging the two lists would
// fail here.
TEST(PrivateMarkers, TitleAndButtonMarkersAreDifferentLists) {
  EXPECT_TRUE(title_marks_private("Mozilla Firefox Private Browsing"));
  EXPECT_FALSE(buttons_mark_private({"Private Browsing"}));
  EXPECT_TRUE(buttons_mark_private({"Open a new private window"}));
  EXPECT_FALSE(title_marks_private("Open a new private window"));
  EXPECT_TRUE(buttons_mark_private({"Inkognito"}));
  EXPECT_FALSE(title_marks_private("Inkognito"));
  // The Kelvin sign shrinks from three UTF-8 bytes to one when lowered, ahead of the marker.
  EXPECT_TRUE(title_marks_private("\u212Anown — InPrivate"));
  EXPECT_FALSE(buttons_mark_private({}));
}

}  // namespace
}  // namespace qorvex
