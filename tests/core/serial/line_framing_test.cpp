/*
 * Checks three pure text steps of the serial line protocol by table: which lines may be sent
 * during a session, how received bytes become a line, and how a line is matched against the wanted
 * prefixes.
 */
#include "core/serial/line_framing.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

struct GateCase {
  const char* line;
  bool passes_in_session;
};

TEST(CommandGate, DuringASessionOnlyTheTransferLinesPass) {
  // The end and abort lines must match exactly, so one trailing space is enough to refuse them.
  // The chunk and begin lines are matched by prefix with its colon, and the case of the letters
  // counts.
  const GateCase cases[] = {
      {"QORVEX:OTA_END", true},
      {"QORVEX:OTA_ABORT", true},
      {"QORVEX:OTA_END ", false},
      {"QORVEX:OTA_ENDX", false},
      {"QORVEX:OTA_ABORTED", false},
      {"QORVEX:OTA_ABORT\n", false},
      {"QORVEX:OTA_CHUNK:", true},
      {"QORVEX:OTA_CHUNK:0:AAAA", true},
      {"QORVEX:OTA_BEGIN:eyJ9", true},
      {"QORVEX:OTA_BEGIN", false},
      {"QORVEX:OTA_CHUNK", false},
      {"qorvex:ota_end", false},
      {"QORVEX:PING", false},
      {"QORVEX:INFO?", false},
      {"", false},
      {" QORVEX:OTA_END", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passes_command_gate(true, c.line), c.passes_in_session) << c.line;
    EXPECT_TRUE(passes_command_gate(false, c.line)) << c.line;
  }
}

struct CleanCase {
  std::string bytes;
  std::optional<std::string> cleaned;
};

TEST(CleanLine, DropsLineBytesRepairsUtf8AndTrims) {
  // The explicit length of 19 is needed because a string built from the literal alone would stop
  // at the first zero byte. Input with nothing left after trimming gives no line at all, not an
  // empty one.
  const CleanCase cases[] = {
      {std::string("\0\0QORVEX:INFO:fw=1\r", 19), "QORVEX:INFO:fw=1"},
      {"   \t  \r\n", std::nullopt},
      {"", std::nullopt},
      {std::string("\0", 1), std::nullopt},
      {"QOR\rVEX:PONG", "QORVEX:PONG"},  // a CR inside the bytes given is dropped, not a split
      {"  QORVEX:PONG  ", "QORVEX:PONG"},
      {"\xC2\xA0QORVEX:PONG\xE3\x80\x80", "QORVEX:PONG"},  // no-break and ideographic spaces
      {"QORVEX:PONG\xFF", "QORVEX:PONG\xEF\xBF\xBD"},        // invalid byte becomes U+FFFD
      {"\xE2\x80\x83", std::nullopt},                        // only an em space
      {"a\xC3\xA9 b", "a\xC3\xA9 b"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_line(c.bytes), c.cleaned) << c.bytes;
}

struct MatchCase {
  const char* line;
  std::vector<std::string> prefixes;
  std::optional<std::string> reply;
};

TEST(MatchPrefixes, ListOrderDecidesAndNoiseBeforeThePrefixIsCut) {
  // The order of the list outranks the position in the line: with NOTE_OK listed first, the
  // NOTE_ERR part before it is cut off as noise. Swapping the two prefixes returns the whole line.
  const MatchCase cases[] = {
      {"~#QORVEX:PONG", {"QORVEX:PONG"}, "QORVEX:PONG"},
      {"boot: QORVEX:PONG:1.3.0", {"QORVEX:PONG"}, "QORVEX:PONG:1.3.0"},
      {"QORVEX:NOTE_ERR:x QORVEX:NOTE_OK:7", {"QORVEX:NOTE_OK:", "QORVEX:NOTE_ERR:"}, "QORVEX:NOTE_OK:7"},
      {"QORVEX:NOTE_ERR:x QORVEX:NOTE_OK:7", {"QORVEX:NOTE_ERR:", "QORVEX:NOTE_OK:"}, "QORVEX:NOTE_ERR:x QORVEX:NOTE_OK:7"},
      {"QORVEX:INFO:fw=1", {"QORVEX:PONG"}, std::nullopt},
      {"command: drink water habit", {"command: drink water habit", "animation queue full"}, "command: drink water habit"},
      {"qorvex:pong", {"QORVEX:PONG"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(match_prefixes(c.line, c.prefixes), c.reply) << c.line;
}

}  // namespace
}  // namespace qorvex
