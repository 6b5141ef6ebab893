/*
 * Runs the file_save, file_read and system_font commands through a real Dispatcher, with JSON
 * arguments going in and a CommandResult coming out, against real files in a scratch folder. The
 * fixture registers the commands over one FileGrants and one file system; a test grants a path,
 * makes the call, then looks at the disk and at the exact error text. File contents cross the
 * command boundary as base64 in both directions. The font tests build on the same fixture and
 * point WINDIR at the scratch folder before they call.
 */
#include "core/files/file_commands.h"
#include "core/files/file_grants.h"
#include "base/base64.h"
#include "base/base64.h"
#include "platform/linux/posix_file_system.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// A CommandResult spread into plain fields, so a test can compare `error` without asking `ok`
// first: on success `error` is empty, on failure `value` is JSON null.
struct Answer {
  bool ok;
  Json value;         // when ok
  std::string error;  // otherwise
};

class FileCommandsTest : public ::testing::Test {
 protected:
  FileCommandsTest() { register_file_commands(dispatcher_, grants_, files_); }

  // Turns the callback style of dispatch into a blocking call: the callback fulfils the promise
  // and get() waits for it. The callback holds the promise by reference, so this frame has to stay
  // open until the answer is in.
  Answer call(std::string_view name, const Json& args) {
    std::promise<Answer> promise;
    auto future = promise.get_future();
    bool handled = dispatcher_.dispatch(name, args.dump(), CallContext{"main"}, [&promise](CommandResult r) {
      promise.set_value(r.ok() ? Answer{true, r.value(), {}} : Answer{false, nullptr, r.error()});
    });
    EXPECT_TRUE(handled) << name;
    return future.get();
  }

  // `data` goes out as given, so callers encode it themselves; that lets a test send broken
  // base64.
  Answer save(const fs::path& path, const std::string& data) {
    return call("file_save", Json{{"path", path.string()}, {"data", data}});
  }
  Answer read(const fs::path& path, std::uint64_t max_bytes) {
    return call("file_read", Json{{"path", path.string()}, {"maxBytes", max_bytes}});
  }
  // Plays the part of the save dialog: it grants write access but creates nothing, so the file may
  // still be missing when the command runs.
  fs::path chosen_for_saving(const std::string& name) {
    fs::path path = dir_ / name;
    grants_.grant(path, FileGrants::Access::Write);
    return path;
  }
  // Returns its argument, so a grant can be made inside a table row. It takes a whole path because
  // one test reads outside the scratch folder, under /proc.
  fs::path chosen_for_reading(const fs::path& path) {
    grants_.grant(path, FileGrants::Access::Read);
    return path;
  }

  // Destruction runs from the bottom up, so the dispatcher and the pool end before the file
  // system, the grants and the folder that their jobs work on.
  ScratchDir dir_;
  FileGrants grants_;
  PosixFileSystem files_;
  TaskPool pool_{2};
  Dispatcher dispatcher_{pool_};
};

TEST_F(FileCommandsTest, SaveWritesExactlyTheDecodedBytes) {
  struct Case {
    const char* label;
    std::string existing;  // empty: no file before
    std::string bytes;
  };
  // The length 3 is given because the first byte is NUL: built from the bare literal, the string
  // would be empty.
  const Case cases[] = {
      {"three bytes, new file", "", std::string("\x00\xff\x7f", 3)},
      {"replaces a longer file whole", std::string(5000, 'o'), "new"},
      {"empty data truncates", "old content", ""},
      {"empty data creates", "", ""},
  };
  // A name for each row, card-0.png to card-3.png, so no row finds the file of the row before it.
  int n = 0;
  for (const auto& c : cases) {
    fs::path path = chosen_for_saving("card-" + std::to_string(n++) + ".png");
    if (!c.existing.empty()) write_file(path, c.existing);
    Answer answer = save(path, base64_encode(c.bytes));
    ASSERT_TRUE(answer.ok) << c.label << ": " << answer.error;
    EXPECT_TRUE(answer.value.is_null()) << c.label;
    // Asked separately because in the rows without data an empty file and a missing one could look
    // alike.
    ASSERT_TRUE(fs::exists(path)) << c.label;
    EXPECT_EQ(read_file(path), c.bytes) << c.label;
  }
  // No temporary file is left beside the saved ones.
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"card-0.png", "card-1.png", "card-2.png", "card-3.png"}));
}

TEST_F(FileCommandsTest, SaveRefusalsLeaveTheFileAlone) {
  fs::path chosen = chosen_for_saving("report.pdf");
  fs::path not_chosen = dir_ / "id_ed25519";
  fs::create_directory(dir_ / "folder.pdf");
  // Granted, so that this refusal comes from the file system and not from the grant check.
  grants_.grant(dir_ / "folder.pdf", FileGrants::Access::Write);
  write_file(chosen, "old");
  write_file(not_chosen, "private key");

  struct Case {
    fs::path path;
    std::string data;
    std::string error;
  };
  // The first three rows break base64 with a foreign character, a missing pad and a space. bmV3 is
  // well-formed and decodes to "new", so the rows that use it can fail only because of their path.
  const Case cases[] = {
      {chosen, "AAE*", "FILE_INVALID"},
      {chosen, "AAE", "FILE_INVALID"},
      {chosen, "AA E=", "FILE_INVALID"},
      {not_chosen, "bmV3", "FILE_WRITE_FAILED: the path was not chosen in a save dialog"},
      {"relative.pdf", "bmV3", "FILE_WRITE_FAILED: the path was not chosen in a save dialog"},
      {chosen_for_saving("missing/report.pdf"), "bmV3", "FILE_WRITE_FAILED: No such file or directory (os error 2)"},
      {dir_ / "folder.pdf", "bmV3", "FILE_WRITE_FAILED: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    Answer answer = save(c.path, c.data);
    EXPECT_FALSE(answer.ok) << c.path << " " << c.data;
    EXPECT_EQ(answer.error, c.error) << c.path << " " << c.data;
  }
  EXPECT_EQ(read_file(chosen), "old");
  EXPECT_EQ(read_file(not_chosen), "private key");
  // The listing also shows that the absent folder `missing` was not created along the way.
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"folder.pdf", "id_ed25519", "report.pdf"}));
}

TEST_F(FileCommandsTest, AGrantMatchesThePathAfterDotSteps) {
  fs::path chosen = chosen_for_saving("card.png");
  // The folder has to exist, because the kernel walks through `sub` to resolve `sub/..` if the
  // path reaches it unchanged.
  fs::create_directory(dir_ / "sub");
  EXPECT_TRUE(save(dir_ / "sub" / ".." / "card.png", "bmV3").ok);
  EXPECT_EQ(read_file(chosen), "new");
  // A grant for saving does not open the file for reading, nor the other way round.
  EXPECT_EQ(read(chosen, 10).error, "FILE_READ_FAILED: the path was not chosen in an open dialog");
  fs::path opened = chosen_for_reading(dir_ / "shot.png");
  write_file(opened, "png");
  EXPECT_EQ(save(opened, "bmV3").error, "FILE_WRITE_FAILED: the path was not chosen in a save dialog");
}

// Renaming a new file over the granted path would replace the link itself. The bytes have to land
// in real.png, although only the link was granted.
TEST_F(FileCommandsTest, SaveThroughALinkReplacesTheLinkedFile) {
  fs::path real = dir_ / "real.png";
  write_file(real, "old");
  fs::path link = chosen_for_saving("link.png");
  fs::create_symlink(real, link);
  ASSERT_TRUE(save(link, "bmV3").ok);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real), "new");
}

// A save that puts a new file in place of the old one gets fresh mode bits unless it carries the
// old ones over.
TEST_F(FileCommandsTest, SaveKeepsThePermissionsOfAnExistingFile) {
  fs::path path = chosen_for_saving("private.pdf");
  write_file(path, "old");
  ::chmod(path.c_str(), 0600);
  ASSERT_TRUE(save(path, "bmV3").ok);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // st_mode also holds the file type; the mask leaves the permission bits alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Renaming over a file needs write permission on its folder, not on the file, so a save that works
// by renaming must check the file's own permission to refuse here.
TEST_F(FileCommandsTest, SaveRefusesAFileTheUserMayNotWrite) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
  fs::path path = chosen_for_saving("locked.pdf");
  write_file(path, "old");
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(save(path, "bmV3").error, "FILE_WRITE_FAILED: Permission denied (os error 13)");
  EXPECT_EQ(read_file(path), "old");
}

TEST_F(FileCommandsTest, ReadChecksTheLengthAgainstMaxBytes) {
  struct Case {
    std::string content;
    std::uint64_t max_bytes;
    bool ok;
  };
  // The limit is inclusive: 5 bytes against 5 pass, 6 against 5 do not, and a limit of 0 admits
  // only an empty file. The UINT64_MAX row would catch arithmetic on the limit, such as adding
  // one, that wraps round to 0.
  const Case cases[] = {
      {"12345", 5, true},
      {"123456", 5, false},
      {"", 0, true},
      {"1", 0, false},
      {std::string(200000, 'x'), 200000, true},
      {std::string(200001, 'x'), 200000, false},
      {"whole", UINT64_MAX, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path path = chosen_for_reading(dir_ / ("shot-" + std::to_string(n++) + ".png"));
    write_file(path, c.content);
    Answer answer = read(path, c.max_bytes);
    ASSERT_EQ(answer.ok, c.ok) << c.content.size() << " / " << c.max_bytes << ": " << answer.error;
    if (c.ok) {
      EXPECT_EQ(answer.value, Json(base64_encode(c.content)));
    } else {
      EXPECT_EQ(answer.error, "FILE_TOO_LARGE");
    }
  }
}

TEST_F(FileCommandsTest, ReadFailuresNameTheReason) {
  fs::path fifo = chosen_for_reading(dir_ / "pipe.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(chosen_for_reading(dir_ / "folder.png"));
  // Present on the disk but never granted, so only the grant check can refuse it.
  write_file(dir_ / "not-chosen.png", "secret");

  struct Case {
    fs::path path;
    std::string error;
  };
  const Case cases[] = {
      {chosen_for_reading(dir_ / "missing.png"), "FILE_READ_FAILED: No such file or directory (os error 2)"},
      {dir_ / "not-chosen.png", "FILE_READ_FAILED: the path was not chosen in an open dialog"},
      {"not-chosen.png", "FILE_READ_FAILED: the path was not chosen in an open dialog"},
      // A pipe would wait for a writer forever; it is refused at once.
      {fifo, "FILE_READ_FAILED: not a regular file"},
      {dir_ / "folder.png", "FILE_READ_FAILED: Is a directory (os error 21)"},
  };
  // 1 << 20 is 1048576 bytes, far more than these files hold, so the limit plays no part.
  for (const auto& c : cases) EXPECT_EQ(read(c.path, 1 << 20).error, c.error) << c.path;
}

TEST_F(FileCommandsTest, ReadStopsAtTheLimitWhenTheFileHoldsMoreThanItsLengthSays) {
  // The kernel's status files report a length of 0 but hold more; so does a file that
  // grows while it is read. Nothing beyond the limit is read or returned.
  fs::path status = chosen_for_reading("/proc/self/status");
  // The reported length of 0 is within 16, so this refusal has to come from counting the bytes as
  // they are read.
  EXPECT_EQ(read(status, 16).error, "FILE_TOO_LARGE");
  Answer whole = read(status, 1 << 20);
  ASSERT_TRUE(whole.ok) << whole.error;
  // A read that relied on the reported length would succeed with an empty string, which the check
  // on `ok` alone would miss.
  EXPECT_FALSE(whole.value.get<std::string>().empty());
}

// Decoding the arguments comes before the grant check, which is why /x can be used here without a
// grant.
TEST_F(FileCommandsTest, ArgumentsThatDoNotDecodeAreRefusedByTheCommandLayer) {
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {"file_save", Json{{"path", "/x"}}, "invalid args `data` for command `file_save`: command file_save missing required key data"},
      {"file_read", Json{{"path", "/x"}, {"maxBytes", -1}}, "invalid args `maxBytes` for command `file_read`: invalid type: integer `-1`, expected u64"},
      {"file_read", Json{{"path", "/x"}, {"maxBytes", "10"}}, "invalid args `maxBytes` for command `file_read`: invalid type: string \"10\", expected u64"},
      {"system_font", Json{{"names", "a.ttf"}}, "invalid args `names` for command `system_font`: invalid type: string \"a.ttf\", expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args).error, c.error) << c.command;
}

// The fonts folder comes from WINDIR, as on Windows, when it is set.
class SystemFontTest : public FileCommandsTest {
 protected:
  // The old value is copied before setenv runs, since the pointer from getenv may not outlast a
  // change to the environment.
  SystemFontTest() {
    if (const char* old = std::getenv("WINDIR")) old_windir_ = old;
    ::setenv("WINDIR", dir_.path().c_str(), 1);
    fs::create_directory(dir_ / "Fonts");
    write_file(dir_ / "secret.ttf", "outside the fonts folder");
    write_file(dir_ / "Fonts" / "segoeui.ttf", "segoe regular");
    write_file(dir_ / "Fonts" / "DejaVuSans.ttf", "dejavu regular");
    fs::create_directory(dir_ / "Fonts" / "folder.ttf");
  }
  // The environment is shared by the whole process, so later tests would see a leftover value. A
  // variable that was unset is removed again, because an empty one is not the same thing.
  ~SystemFontTest() override {
    if (old_windir_) {
      ::setenv("WINDIR", old_windir_->c_str(), 1);
    } else {
      ::unsetenv("WINDIR");
    }
  }

  // Finding no font is a success with a null value, not an error, so `ok` is expected for every
  // row.
  Json font(const std::vector<std::string>& names) {
    Answer answer = call("system_font", Json{{"names", names}});
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.value;
  }

  std::optional<std::string> old_windir_;
};

TEST_F(SystemFontTest, ReturnsTheFirstNameFoundInsideTheFontsFolder) {
  struct Case {
    std::vector<std::string> names;
    Json expected;
  };
  // Names with separators or `..` are passed over, so the first row ends at segoeui.ttf. In the
  // second, secret.ttf is a plain name but lies outside Fonts, and DejaVuSans.ttf wins by coming
  // before segoeui.ttf. The 13-character name has a NUL after its first 11, where a C string would
  // end and match a real font. SEGOEUI.TTF finds nothing because case counts.
  const Case cases[] = {
      {{"../secret.ttf", "Fonts/../segoeui.ttf", "segoeui.ttf"}, Json(base64_encode("segoe regular"))},
      {{"..", "secret.ttf", "DejaVuSans.ttf", "segoeui.ttf"}, Json(base64_encode("dejavu regular"))},
      {{"/etc/passwd", (dir_ / "secret.ttf").string(), "..\\secret.ttf"}, Json(nullptr)},
      {{"folder.ttf", std::string("segoeui.ttf\0x", 13)}, Json(nullptr)},
      {{"seguisb.ttf", "SEGOEUI.TTF"}, Json(nullptr)},
      {{}, Json(nullptr)},
  };
  for (const auto& c : cases) EXPECT_EQ(font(c.names), c.expected) << Json(c.names).dump();
}

}  // namespace
}  // namespace qorvex
