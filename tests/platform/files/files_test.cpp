/*
 * Checks the free functions for files: name checks, error texts, joining of paths, atomic writes,
 * whole reads and removal. The atomic write puts the content into a temporary file beside the
 * target and then renames it over the target, so many tests list the folder afterwards to see that
 * no temporary file remains. RenameRecorder catches the temporary names, which are gone once a
 * write has succeeded. Retries on busy files are not exercised here, as the real clock would make
 * them slow.
 */
#include "platform/files.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <regex>
#include <vector>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;

TEST(CheckName, Table) {
  struct Case {
    // A std::string rather than a C string, so that a name can carry a NUL byte in the middle or
    // at the end.
    std::string name;
    std::size_t max;
    bool ok;
  };
  // The length limit is inclusive and comes from the caller. A dot is refused just at the start,
  // which also rules out "." and "..", while "a..b" and "trailing." pass.
  const Case cases[] = {
      {"a", 200, true},
      {std::string(200, 'k'), 200, true},
      {std::string(201, 'k'), 200, false},
      {std::string(160, 'k'), 160, true},
      {std::string(161, 'k'), 160, false},
      {"", 200, false},
      {"qorvex.native.tasks.v1", 200, true},
      {"a..b", 200, true},
      {"-lead", 200, true},
      {"_lead", 200, true},
      {"trailing.", 200, true},
      {"Az09-._", 200, true},
      {".hidden", 200, false},
      {".", 200, false},
      {"..", 200, false},
      {"with blank", 200, false},
      {"a/b", 200, false},
      {"a\\b", 200, false},
      {"c:d", 200, false},
      {"tab\t", 200, false},
      {std::string("nul\0", 4), 200, false},
      {"\xC3\xA4", 200, false},  // "ä"
      {"a*b", 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status checked = check_name(c.name, c.max);
    EXPECT_EQ(checked.ok(), c.ok);
    if (!checked.ok()) {
      // Every reason for refusal gives the same error code, so callers cannot tell a bad character
      // from a bad length.
      EXPECT_EQ(checked.error(), "INVALID_NAME");
    }
  }
}

TEST(OsErrorText, SystemMessageThenNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EBUSY), "Device or resource busy (os error 16)");
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied (os error 13)");
}

TEST(JoinFileName, AppendsOneComponent) {
  EXPECT_EQ(join_file_name("/data/store", "a.json"), fs::path("/data/store/a.json"));
  // A slash at the end of the folder is not doubled.
  EXPECT_EQ(join_file_name("/data/store/", "a.json"), fs::path("/data/store/a.json"));
}

TEST(AtomicWrite, CreatesMissingFoldersAndLeavesOnlyTheTarget) {
  testing::ScratchDir dir;
  const fs::path target = dir / "one" / "two" / "doc.json";
  ASSERT_TRUE(atomic_write(target, "{\"a\":1}").ok());
  EXPECT_EQ(read_file(target), "{\"a\":1}");
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"doc.json"});
}

TEST(AtomicWrite, ReplacesExistingContentWhole) {
  testing::ScratchDir dir;
  const fs::path target = dir / "doc.json";
  ASSERT_TRUE(atomic_write(target, std::string(100000, 'x')).ok());
  // Going from 100000 bytes to 5 would show an old tail if the file were overwritten in place. The
  // empty write after it has to leave an empty file rather than none.
  ASSERT_TRUE(atomic_write(target, "short").ok());
  EXPECT_EQ(read_file(target), "short");
  ASSERT_TRUE(atomic_write(target, "").ok());
  EXPECT_EQ(read_file(target), "");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.json"});
}

// Asked-for permissions are the file's exactly, whatever the umask and whatever the file
// it replaces allowed.
TEST(AtomicWrite, PermissionsAskedForAreTheFilesExactly) {
  testing::ScratchDir dir;
  const fs::path target = dir / "record.json";
  ASSERT_TRUE(atomic_write(target, "open to all").ok());
  // The old file is opened wide, so permissions carried over from it would show.
  fs::permissions(target, fs::perms::all);
  const fs::perms kCases[] = {fs::perms::owner_read | fs::perms::owner_write,
                              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read};
  // This mask strips all group and other bits at creation, so the second case, 0644, can hold only
  // if the permissions are set explicitly. The mask applies to the whole process and is put back
  // after the loop.
  const mode_t before = ::umask(077);
  for (const fs::perms wanted : kCases) {
    ASSERT_TRUE(atomic_write(target, "kept to itself", FileSystemHooks::system(), wanted).ok());
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, wanted);
  }
  ::umask(before);
  EXPECT_EQ(read_file(target), "kept to itself");
}

TEST(AtomicWrite, BytesArriveUnchanged) {
  testing::ScratchDir dir;
  // The length is given because the text starts with a NUL byte. The blank after \xA4 ends the
  // escape, as the "e" of "end" would otherwise be read as a hex digit.
  const std::string bytes("\0\r\n\xFF\xC3\xA4 end", 10);
  ASSERT_TRUE(atomic_write(dir / "bin", bytes).ok());
  EXPECT_EQ(read_file(dir / "bin"), bytes);
}

// Records the temporary names without changing what happens.
class RenameRecorder : public FileSystemHooks {
 public:
  // The base class does the real rename, so the write under test runs to its normal end.
  int rename(const fs::path& from, const fs::path& to) override {
    temps.push_back(from);
    return FileSystemHooks::rename(from, to);
  }
  std::vector<fs::path> temps;
};

TEST(AtomicWrite, TemporaryNameKeepsTargetNameThenPidAndNextCounter) {
  testing::ScratchDir dir;
  RenameRecorder hooks;
  ASSERT_TRUE(atomic_write(dir / "a.json", "1", hooks).ok());
  ASSERT_TRUE(atomic_write(dir / "other" / "b.bin", "2", hooks).ok());
  ASSERT_EQ(hooks.temps.size(), 2u);

  // The first group is greedy, so dots in the target name stay in it, and the last two numbers
  // become process id and counter. For "/t/a.json.4242.7.tmp" the groups are "/t/a.json", "4242"
  // and "7".
  const std::regex pattern(R"((.*)\.(\d+)\.(\d+)\.tmp)");
  std::smatch first;
  std::smatch second;
  const std::string first_name = hooks.temps[0].string();
  const std::string second_name = hooks.temps[1].string();
  ASSERT_TRUE(std::regex_match(first_name, first, pattern)) << first_name;
  ASSERT_TRUE(std::regex_match(second_name, second, pattern)) << second_name;
  // The whole path matches, which shows that the temporary file lies in the target's folder; a
  // rename is atomic only within one file system.
  EXPECT_EQ(first[1], (dir / "a.json").string());
  EXPECT_EQ(second[1], (dir / "other" / "b.bin").string());
  EXPECT_EQ(first[2], std::to_string(::getpid()));
  EXPECT_EQ(std::stoull(second[3]), std::stoull(first[3]) + 1) << "the counter is shared by all targets";
}

TEST(AtomicWrite, ParentThatIsAFileFailsWithoutTouchingAnything) {
  testing::ScratchDir dir;
  std::ofstream(dir / "blocker") << "keep";
  const Status written = atomic_write(dir / "blocker" / "doc.json", "x");
  ASSERT_FALSE(written.ok());
  // The test accepts any system error here, as long as it has the usual text form.
  EXPECT_NE(written.error().find("(os error "), std::string::npos) << written.error();
  EXPECT_EQ(read_file(dir / "blocker"), "keep");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"blocker"});
}

TEST(AtomicWrite, TargetThatIsAFolderFailsAndRemovesTheTemporaryFile) {
  testing::ScratchDir dir;
  // The temporary file can be written beside this folder, so the failure comes from the rename,
  // and the clean-up after it is what gets tested.
  fs::create_directories(dir / "doc.json" / "inside");
  const Status written = atomic_write(dir / "doc.json", "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), os_error_text(EISDIR));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.json"});
}

TEST(ReadWholeFile, ContentAndMissingFile) {
  testing::ScratchDir dir;
  ASSERT_TRUE(atomic_write(dir / "f", std::string(200000, 'q')).ok());
  auto content = read_whole_file(dir / "f");
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(content->size(), 200000u);

  int errnum = 0;
  // The optional second argument receives the error number, which lets a caller tell a missing
  // file from other failures without parsing the text.
  auto missing = read_whole_file(dir / "absent", &errnum);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(errnum, ENOENT);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(RemoveFileWithRetry, RemovesFileAndRefusesFolder) {
  testing::ScratchDir dir;
  std::ofstream(dir / "doc.json") << "x";
  EXPECT_TRUE(remove_file_with_retry(dir / "doc.json").ok());
  EXPECT_FALSE(fs::exists(dir / "doc.json"));

  fs::create_directories(dir / "folder.json");
  const Status removed = remove_file_with_retry(dir / "folder.json");
  ASSERT_FALSE(removed.ok());
  // A folder is refused with an error rather than removed.
  EXPECT_EQ(removed.error(), os_error_text(EISDIR));
}

}  // namespace
}  // namespace qorvex
