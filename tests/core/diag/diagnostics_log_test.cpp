/*
 * Checks the diagnostics log from its text helpers up to its file handling. An appended line is
 * stamped by the clock given to the log, cleaned of control characters and written to the file set
 * beforehand; a file that has grown too large is first moved to `qorvex.log.1`. Tail reads back
 * only the current file. Many tests write that file directly, to reach sizes and contents that
 * appending would not give.
 */
#include "core/diag/diagnostics_log.h"
#include "platform/linux/posix_file_system.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

namespace qorvex {
namespace {

// Lives at namespace scope, so it outlasts the logs that are handed it.
PosixFileSystem files;

namespace fs = std::filesystem;
using testing::read_file;
using namespace std::chrono;

// 2024-05-01T09:03:07.042Z
const system_clock::time_point kFixedTime =
    sys_days{year{2024} / 5 / 1} + hours{9} + minutes{3} + seconds{7} + milliseconds{42} + microseconds{999};

// The constructor's body runs after all members are initialised, so `file` and `log` are ready for
// it although they are declared further down. `scratch` must stay above `file`, which is built
// from it.
class DiagnosticsLogTest : public ::testing::Test {
 protected:
  DiagnosticsLogTest() { log.set_file(file, files); }

  testing::ScratchDir scratch;
  fs::path file = scratch / "qorvex.log";
  DiagnosticsLog log{[] { return kFixedTime; }};
};

TEST(FormatLogTime, Table) {
  struct Case {
    system_clock::time_point time;
    const char* text;
  };
  // Parts of a millisecond are cut off, not rounded: 42 ms and 999 µs print as .042. A time before
  // 1970 is written as the epoch itself.
  const Case cases[] = {
      {kFixedTime, "2024-05-01T09:03:07.042Z"},
      {sys_days{year{1970} / 1 / 1}, "1970-01-01T00:00:00.000Z"},
      {sys_days{year{1969} / 12 / 31} + hours{23}, "1970-01-01T00:00:00.000Z"},
      {sys_days{year{2000} / 2 / 29} + hours{23} + minutes{59} + seconds{59} + milliseconds{999},
       "2000-02-29T23:59:59.999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_log_time(c.time), c.text);
}

TEST(SanitizeLogText, ControlCharactersBecomeBlanks) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Literals are split, as in "\x7F" "b", because b is a hex digit and would otherwise join the
  // escape. The C1 controls U+0085 and U+009F take two bytes but become one blank, and U+00A0, the
  // next character after that range, stays.
  const Case cases[] = {
      {"tab, carriage return, line feed", "a\tb\rc\nd", "a b c d"},
      {"nul and escape", std::string("x\0y\x1Bz", 5), "x y z"},
      {"delete", "a\x7F" "b", "a b"},
      {"U+0085 next line", "a\xC2\x85" "b", "a b"},
      {"U+009F last C1 control", "a\xC2\x9F" "b", "a b"},
      {"U+00A0 no-break space stays", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
      {"other text unchanged, not trimmed", "  \xC3\xA4 \xE2\x80\x94 \xF0\x9F\x98\x80  ",
       "  \xC3\xA4 \xE2\x80\x94 \xF0\x9F\x98\x80  "},
      {"ill-formed bytes are repaired", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitize_log_text(c.text), c.expected);
  }
}

TEST(SanitizeLogText, CutsAfter2000ScalarValuesNeverMidCharacter) {
  std::string text;
  std::string expected;
  // One character each of one, two, three and four bytes. The 2000 that are kept take 500 * (1 + 2
  // + 3 + 4) = 5000 bytes, so a limit counted in bytes would fail here.
  const char* pieces[] = {"a", "\xC3\xA4", "\xE2\x80\x94", "\xF0\x9F\x98\x80"};
  for (int i = 0; i < 2001; ++i) {
    text += pieces[i % 4];
    if (i < 2000) expected += pieces[i % 4];
  }
  EXPECT_EQ(sanitize_log_text(text), expected);
  EXPECT_EQ(sanitize_log_text(expected), expected) << "exactly 2000 stay whole";
}

TEST_F(DiagnosticsLogTest, LineFormat) {
  // The blank and the tab after it give two blanks in the file: the tab is replaced, and runs of
  // blanks are not joined.
  log.append_line("webview", "app.start \tdetail");
  log.append_line("native", "INFO started");
  EXPECT_EQ(read_file(file),
            "2024-05-01T09:03:07.042Z webview app.start  detail\n"
            "2024-05-01T09:03:07.042Z native INFO started\n");
}

TEST_F(DiagnosticsLogTest, RotationOnlyAboveOneMebibyte) {
  struct Case {
    std::uintmax_t size;
    bool rotates;
  };
  // The size before the append decides. At exactly 1048576 bytes the line is still added, which
  // takes the file over the limit, and one byte more makes the append rotate first.
  for (const Case c : {Case{1048576, false}, Case{1048577, true}}) {
    SCOPED_TRACE(c.size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(c.size, 'o');
    // Written afresh in each round, so the test can tell whether a rotation replaced it.
    std::ofstream(scratch / "qorvex.log.1", std::ios::binary | std::ios::trunc) << "older generation";

    log.append_line("webview", "next");

    const std::string line = "2024-05-01T09:03:07.042Z webview next\n";
    if (c.rotates) {
      EXPECT_EQ(read_file(file), line);
      EXPECT_EQ(fs::file_size(scratch / "qorvex.log.1"), c.size) << "the older generation is replaced";
    } else {
      EXPECT_EQ(fs::file_size(file), c.size + line.size());
      EXPECT_EQ(read_file(scratch / "qorvex.log.1"), "older generation");
    }
  }
}

TEST_F(DiagnosticsLogTest, TailKeepsTheLastLines) {
  for (int i = 1; i <= 5; ++i) log.append_line("webview", "line " + std::to_string(i));
  const std::string prefix = "2024-05-01T09:03:07.042Z webview ";

  EXPECT_EQ(log.tail(0), "");
  EXPECT_EQ(log.tail(1), prefix + "line 5");
  EXPECT_EQ(log.tail(2), prefix + "line 4\n" + prefix + "line 5");
  std::string all;
  for (int i = 1; i <= 5; ++i) all += (i > 1 ? "\n" : "") + prefix + "line " + std::to_string(i);
  // Asking for 50 lines when there are 5 gives what there is.
  EXPECT_EQ(log.tail(50), all) << "all lines, no final line feed";
}

TEST_F(DiagnosticsLogTest, TailSplitsAtLineFeedsAndDropsCarriageReturns) {
  struct Case {
    const char* content;
    std::uint64_t max;
    const char* expected;
  };
  // A carriage return is dropped only before a line feed; alone, as in `a\rb`, it stays. A last
  // line without a line feed counts as a line, and so does an empty one in the middle.
  const Case cases[] = {
      {"a\r\nb\r\n", 10, "a\nb"},
      {"a\nb\nunfinished", 10, "a\nb\nunfinished"},
      {"a\n\nb\n", 10, "a\n\nb"},
      {"a\rb\n", 10, "a\rb"},
      {"", 10, ""},
      {"\n", 10, ""},
      {"a\nb\nc\n", 2, "b\nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(log.tail(c.max), c.expected);
  }
}

TEST_F(DiagnosticsLogTest, TailAnswersAtMost2000Lines) {
  std::string content;
  for (int i = 0; i < 2500; ++i) content += std::to_string(i) + "\n";
  std::ofstream(file, std::ios::binary) << content;

  const std::string tail = log.tail(5000);
  // 2000 lines joined without a final line feed hold 1999 of them. With 2500 lines written, the
  // first one answered is number 2500 - 2000 = 500.
  EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 1999);
  EXPECT_TRUE(tail.starts_with("500\n"));
  EXPECT_TRUE(tail.ends_with("\n2499"));
}

TEST_F(DiagnosticsLogTest, TailFailuresAnswerEmpty) {
  EXPECT_EQ(log.tail(10), "") << "no log file yet";
  // One ill-formed byte empties the whole answer, the good line included, whereas the text given
  // to an append is repaired.
  std::ofstream(file, std::ios::binary) << "good\nbad \xFF\n";
  EXPECT_EQ(log.tail(10), "") << "content that is not UTF-8";
}

TEST_F(DiagnosticsLogTest, TailAfterRotationReadsOnlyTheNewFile) {
  // Over the limit already, so the append below moves `old line` away with the rest.
  std::ofstream(file, std::ios::binary) << std::string(1048577, 'o') << "\nold line\n";
  log.append_line("webview", "new line");
  EXPECT_EQ(log.tail(10), "2024-05-01T09:03:07.042Z webview new line");
}

TEST_F(DiagnosticsLogTest, ConcurrentAppendsAroundARotationKeepEveryLineWhole) {
  // With its line feed the file is 1048577 bytes, one above the limit, so the first append rotates
  // whichever thread makes it. The 1600 new lines have at most 50 bytes each, 80000 together, too
  // few for a second rotation.
  std::ofstream(file, std::ios::binary) << std::string(1048576, 'o') << "\n";
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i) log.append_line("native", "thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  // Every thread must have ended before the files are read, or the count could come up short.
  for (auto& thread : threads) thread.join();

  // This exact size shows that no new line got into the old file before it was moved.
  EXPECT_EQ(fs::file_size(scratch / "qorvex.log.1"), 1048577u) << "exactly one rotation";
  std::ifstream in(file);
  int count = 0;
  for (std::string line; std::getline(in, line); ++count) {
    ASSERT_TRUE(line.starts_with("2024-05-01T09:03:07.042Z native thread ")) << line;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(DiagnosticsLogSlot, WithoutAFileNothingIsWrittenAndOnlyTheFirstFileCounts) {
  testing::ScratchDir scratch;
  DiagnosticsLog log([] { return kFixedTime; });
  // Lines appended before a file is set are lost, not kept for later: the tail is still empty.
  log.append_line("webview", "dropped");
  EXPECT_EQ(log.tail(10), "");
  EXPECT_FALSE(log.file().has_value());

  EXPECT_TRUE(log.set_file(scratch / "first.log", files));
  // The second call reports false and changes nothing, so lines go on to the first file.
  EXPECT_FALSE(log.set_file(scratch / "second.log", files));
  log.append_line("webview", "kept");
  EXPECT_EQ(log.file(), scratch / "first.log");
  EXPECT_TRUE(fs::exists(scratch / "first.log"));
  EXPECT_FALSE(fs::exists(scratch / "second.log"));
}

TEST(DiagnosticsLogSlot, UnopenableFileDropsTheLineSilently) {
  testing::ScratchDir scratch;
  DiagnosticsLog log([] { return kFixedTime; });
  // The parent folder does not exist, so the file cannot be opened; the append must neither fail
  // loudly nor create the folder.
  log.set_file(scratch / "missing-folder" / "qorvex.log", files);
  log.append_line("webview", "dropped");
  EXPECT_FALSE(fs::exists(scratch / "missing-folder"));
}

}  // namespace
}  // namespace qorvex
