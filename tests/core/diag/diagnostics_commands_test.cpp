/*
 * Runs the diagnostics commands against real files in a scratch folder. Append and tail work
 * through a log that must first be opened on the data folders, while write stores whole documents
 * beside that log. The tests therefore also guard the border between the two: a document must not
 * take the name of either log generation. Failures are brought about by a switch on the scratch
 * folders or by a directory standing in the way.
 */
#include "core/diag/diagnostics_commands.h"
#include "support/file_text.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// The members are initialised in the order declared, and each path is derived from the one above
// it, so the order must stay. `folders` sees later changes to `app`: tests set `app.fail` after
// construction and the next call fails.
class DiagnosticsCommandsTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch;
  testing::ScratchAppFolders app{scratch.path()};
  fs::path roaming = app.roaming();
  fs::path diagnostics = roaming / "Diagnostics";
  DataFolders folders{app, system_file_system()};
};

TEST_F(DiagnosticsCommandsTest, AppendWritesWebviewLinesAndTailReadsThem) {
  // A clock fixed at the epoch makes the time stamp known, so whole lines can be compared.
  DiagnosticsLog log([] { return std::chrono::system_clock::time_point{}; });
  open_diagnostics_log(folders, log);
  ASSERT_EQ(log.file(), diagnostics / "qorvex.log");

  // The line feed in the message comes back as a blank, which keeps one append to one line.
  auto appended = diagnostics_append(log, "ota.begin\nsecond part");
  ASSERT_TRUE(appended.ok());
  EXPECT_TRUE(appended->is_null());
  EXPECT_EQ(*diagnostics_tail(log, 10), Json("1970-01-01T00:00:00.000Z webview ota.begin second part"));
}

TEST_F(DiagnosticsCommandsTest, AppendWithoutLogFileStillAnswersNull) {
  DiagnosticsLog log;
  // Must be set before the log is opened, because it is the opening that fails here and leaves the
  // log without a file.
  app.fail = true;
  open_diagnostics_log(folders, log);
  EXPECT_FALSE(log.file().has_value());
  EXPECT_TRUE(diagnostics_append(log, "dropped")->is_null());
  EXPECT_EQ(*diagnostics_tail(log, 10), Json(""));
}

TEST_F(DiagnosticsCommandsTest, WriteStoresAndReplacesDocuments) {
  ASSERT_TRUE(diagnostics_write(folders, "ota-last-profile.json", "{\"chunks\":1}")->is_null());
  // The second text is shorter than the first, so any bytes left over from the old document would
  // show.
  ASSERT_TRUE(diagnostics_write(folders, "ota-last-profile.json", "{}")->is_null());
  EXPECT_EQ(read_file(diagnostics / "ota-last-profile.json"), "{}");

  // The limit itself is still accepted: 512 * 1024 = 524288 bytes.
  const std::string largest(kMaxDiagnosticsDocumentBytes, 'p');
  ASSERT_TRUE(diagnostics_write(folders, "big", largest).ok());
  EXPECT_EQ(fs::file_size(diagnostics / "big"), 524288u);
}

TEST_F(DiagnosticsCommandsTest, WriteRefusals) {
  struct Case {
    std::string name;
    std::size_t size;
    std::string error;
  };
  // A name of 160 characters is the longest allowed, so the first row fails by its size alone, and
  // 161 fails by its name. Where both are wrong, the name's error is the one given.
  const Case cases[] = {
      {std::string(160, 'n'), kMaxDiagnosticsDocumentBytes + 1, "DIAGNOSTICS_TOO_LARGE"},
      {std::string(161, 'n'), 1, "INVALID_NAME"},
      {".profile", 1, "INVALID_NAME"},
      {"../escape", 1, "INVALID_NAME"},
      {"a/b", 1, "INVALID_NAME"},
      {"", 1, "INVALID_NAME"},
      {".x", kMaxDiagnosticsDocumentBytes + 1, "INVALID_NAME"},  // the name is checked first
      {"qorvex.log", 1, "INVALID_NAME"},
      {"qorvex.log.1", 1, "INVALID_NAME"},
      {"qorvex.log", kMaxDiagnosticsDocumentBytes + 1, "INVALID_NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(diagnostics_write(folders, c.name, std::string(c.size, 'p')).error(), c.error);
  }
  // A refused write must leave nothing behind, not even the folder. The write below then shows
  // that the 160-character name was good.
  EXPECT_FALSE(fs::exists(roaming));
  EXPECT_TRUE(diagnostics_write(folders, std::string(160, 'n'), "ok")->is_null());
}

TEST_F(DiagnosticsCommandsTest, WriteLeavesBothLogGenerationsAlone) {
  DiagnosticsLog log([] { return std::chrono::system_clock::time_point{}; });
  open_diagnostics_log(folders, log);
  log.append_line("native", "INFO started");
  // Put there by hand, as one short line is far from causing a rotation.
  std::ofstream(diagnostics / "qorvex.log.1") << "older generation\n";
  const std::string live = read_file(diagnostics / "qorvex.log");

  for (const char* name : {"qorvex.log", "qorvex.log.1"}) {
    SCOPED_TRACE(name);
    // The empty text rules out size as the reason for the refusal.
    EXPECT_EQ(diagnostics_write(folders, name, "").error(), "INVALID_NAME");
  }
  EXPECT_EQ(read_file(diagnostics / "qorvex.log"), live);
  EXPECT_EQ(read_file(diagnostics / "qorvex.log.1"), "older generation\n");
  EXPECT_EQ(*diagnostics_tail(log, 10), Json("1970-01-01T00:00:00.000Z native INFO started"));

  // Names only resembling the log's are documents like any other (names are case-sensitive here).
  for (const char* name : {"Qorvex.log", "QORVEX.LOG", "qorvex.log.2", "qorvex.log.1.json", "qorvex.logs", "qorvex.lo",
                           "x-qorvex.log"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(diagnostics_write(folders, name, "doc")->is_null());
    EXPECT_EQ(read_file(diagnostics / name), "doc");
  }
  EXPECT_EQ(read_file(diagnostics / "qorvex.log"), live);
}

TEST_F(DiagnosticsCommandsTest, WriteFailures) {
  app.fail = true;
  EXPECT_EQ(diagnostics_write(folders, "doc", "x").error(), "PATH_UNAVAILABLE: HOME is not set");

  app.fail = false;
  ASSERT_TRUE(diagnostics_write(folders, "doc", "old").ok());
  // A directory that isn't empty holds the document's name, so the file cannot take its place. The
  // text expected below is Linux's error 21.
  fs::create_directories(diagnostics / "folder" / "inside");
  EXPECT_EQ(diagnostics_write(folders, "folder", "x").error(),
            "DIAGNOSTICS_WRITE_FAILED: Is a directory (os error 21)");
  // The failed write to another name has not touched the document stored before.
  EXPECT_EQ(read_file(diagnostics / "doc"), "old");
}

}  // namespace
}  // namespace qorvex
