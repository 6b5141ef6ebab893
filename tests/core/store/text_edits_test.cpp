// Edits at UTF-16 offsets of long texts, where the walk crosses the text in blocks: every
// start and end is checked against the text's code points one by one.
#include "core/store/text_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorvex {
namespace {

std::string joined(const std::vector<std::string_view>& pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// A code point of the text and where it stands in both counts.
struct Place {
  std::size_t byte;
  std::uint64_t unit;
};

TEST(ApplyTextEdits, EveryRangeOfALongMixedText) {
  // Runs of ASCII of several lengths between two-, three- and four-byte characters, so that
  // blocks of the walk start, end and break off at every kind of sequence.
  const std::vector<std::string> characters = {
      "{", "\"", "t", "\"", ":", "\"", "П", "р", "и", "😀", "a", "b", "c", "d", "e", "f", "g", "h", "i",
      "‘", "z", "😀", "😀", "x", "—", "—", "—", "y", "1", "2", "3", "4", "5", "6", "7", "ä", "8", "9",
      "😀", "a", "b", "c", "d", "e", "f", "g", "ä", "ä", "ä", "ä", "😀", "—", "q", "\"", "}"};
  std::string text;
  std::vector<Place> places;  // the start of each character, then the end of the text
  std::vector<std::uint64_t> inside_pairs;
  std::uint64_t units = 0;
  for (const std::string& character : characters) {
    places.push_back({text.size(), units});
    if (character.size() == 4) inside_pairs.push_back(units + 1);
    text += character;
    units += character.size() == 4 ? 2 : 1;
  }
  places.push_back({text.size(), units});

  for (const Place& start : places) {
    for (const Place& end : places) {
      if (end.unit < start.unit) continue;
      const std::vector<TextEdit> edits{{start.unit, end.unit - start.unit, "|"}};
      auto edited = apply_text_edits(text, edits);
      ASSERT_TRUE(edited.ok()) << start.unit << "+" << end.unit - start.unit << ": " << edited.error();
      EXPECT_EQ(joined(*edited), text.substr(0, start.byte) + "|" + text.substr(end.byte))
          << start.unit << "+" << end.unit - start.unit;
    }
    for (const std::uint64_t inside : inside_pairs) {
      if (inside < start.unit) continue;
      auto into_pair = apply_text_edits(text, std::vector<TextEdit>{{start.unit, inside - start.unit, ""}});
      ASSERT_FALSE(into_pair.ok());
      EXPECT_EQ(into_pair.error(), "edit 0: at " + std::to_string(start.unit) + " + remove " +
                                       std::to_string(inside - start.unit) + " falls inside a surrogate pair");
    }
    auto past = apply_text_edits(text, std::vector<TextEdit>{{start.unit, units + 1 - start.unit, ""}});
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error(), "edit 0: at " + std::to_string(start.unit) + " + remove " +
                                std::to_string(units + 1 - start.unit) + " is past the end of the text (" +
                                std::to_string(units) + " UTF-16 code units)");
  }
  for (const std::uint64_t inside : inside_pairs) {
    auto at_pair = apply_text_edits(text, std::vector<TextEdit>{{inside, 0, "x"}});
    ASSERT_FALSE(at_pair.ok());
    EXPECT_EQ(at_pair.error(), "edit 0: at " + std::to_string(inside) + " falls inside a surrogate pair");
  }
}

// Several edits in one pass: each starts its walk where the previous one ended.
TEST(ApplyTextEdits, EditsAfterEachOtherInALongText) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "abcdefgh😀задача—";  // 17 UTF-16 code units, 27 bytes
  const std::vector<TextEdit> edits{{0, 1, "A"}, {17 * 3 + 8, 2, "!"}, {17 * 17 + 10, 0, "+"}, {17 * 40, 0, "."}};
  auto edited = apply_text_edits(text, edits);
  ASSERT_TRUE(edited.ok()) << edited.error();
  std::string expected = text;
  expected.insert(27 * 17 + 12, "+");
  expected.replace(27 * 3 + 8, 4, "!");
  expected.replace(0, 1, "A");
  EXPECT_EQ(joined(*edited), expected + ".");
}

}  // namespace
}  // namespace qorvex
