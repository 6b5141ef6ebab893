/*
 * Checks PosixFileSystem on a real disk: permissions, the order of steps in an atomic write,
 * bounded reads, piecewise writing, path resolution, locks and the clean-up of temporary files.
 * Tests that need to see inside an atomic write pass in StepRecorder, which notes each hook call
 * and then performs the real operation. ScratchDir gives a test its own folder, and
 * MemoryFileSystem stands in where the same contract is checked in memory or where process ids
 * must be chosen freely. Permission tests hold a UsualUmask, since the umask belongs to the whole
 * process and affects every file created.
 */
#include "platform/linux/posix_file_system.h"

#include "platform/fake/memory_file_system.h"
#include "support/ended_process.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::ended_process_id;
using testing::FileSizeLimit;
using testing::names_in;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Returns the permission bits alone, without file type or set-id bits. If stat fails, the failure
// is recorded and the zeroed struct yields mode 0.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Runs the test under the usual umask 022, as a desktop session does.
class UsualUmask {
 public:
  // umask returns the mask it replaces, which the destructor puts back so that later tests are not
  // affected.
  UsualUmask() : old_(::umask(022)) {}
  ~UsualUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(PosixFileSystem, WhatTheProgramWritesIsTheUsersAlone) {
  UsualUmask umask;
  ScratchDir dir;
  PosixFileSystem files;
  // Both "made" and "inner" are missing here, so this one call also has to create two folders.
  // Under umask 022 ordinary creation would give 0644 and 0755, so the 0600 and 0700 expected
  // below show that the private modes are asked for explicitly.
  ASSERT_TRUE(files.write_atomically(dir / "made" / "inner" / "doc.json", "{}").ok());
  ASSERT_TRUE(files.append(dir / "made" / "log", "line\n").ok());
  ASSERT_TRUE(files.create_exclusively(dir / "made" / "key", "k").ok());
  ASSERT_TRUE(files.create_folder(dir / "folder", kPrivateFolderMode).ok());

  EXPECT_EQ(mode_of(dir / "made" / "inner" / "doc.json"), 0600u);
  EXPECT_EQ(mode_of(dir / "made" / "log"), 0600u);
  EXPECT_EQ(mode_of(dir / "made" / "key"), 0600u);
  EXPECT_EQ(mode_of(dir / "made"), 0700u);
  EXPECT_EQ(mode_of(dir / "made" / "inner"), 0700u);
  EXPECT_EQ(mode_of(dir / "folder"), 0700u);
}

// Sees the steps of an atomic write as they happen, and lets each one go through.
class StepRecorder : public FileSystemHooks {
 public:
  int sync_file(int descriptor, const fs::path& path) override {
    // The content is read back through the path at the moment of the sync, so a sync issued before
    // all bytes are written would show up in the recorded step.
    steps.push_back("sync " + path.filename().string() + " holding \"" + read_file(path) + "\"");
    return FileSystemHooks::sync_file(descriptor, path);
  }
  int rename(const fs::path& from, const fs::path& to) override {
    temps.push_back(from);
    // The mode has to be taken before the real rename, because afterwards the temporary name no
    // longer exists.
    modes.push_back(mode_of(from));
    steps.push_back("rename " + from.filename().string() + " to " + to.filename().string());
    return FileSystemHooks::rename(from, to);
  }
  void sync_folder(const fs::path& folder) override {
    steps.push_back("sync folder " + folder.filename().string());
    FileSystemHooks::sync_folder(folder);
  }
  std::vector<std::string> steps;
  std::vector<fs::path> temps;
  std::vector<unsigned> modes;  // of the temporary file, just before its rename
};

TEST(PosixFileSystem, AnAtomicWriteSyncsTheFullFileBeforeTheRenameAndTheFolderAfter) {
  ScratchDir dir;
  fs::create_directories(dir / "store");
  StepRecorder hooks;
  PosixFileSystem files(hooks);
  ASSERT_TRUE(files.write_atomically(dir / "store" / "doc.json", "second").ok());
  ASSERT_EQ(hooks.temps.size(), 1u);
  // The temporary name changes from write to write, so the expected steps are built from the
  // recorded one.
  const std::string temp = hooks.temps[0].filename().string();
  // Syncing the file first keeps a crash from leaving the new name on incomplete content; syncing
  // the folder last makes the rename itself durable.
  EXPECT_EQ(hooks.steps, (std::vector<std::string>{"sync " + temp + " holding \"second\"",
                                                   "rename " + temp + " to doc.json", "sync folder store"}));
}

TEST(PosixFileSystem, ALeftOverTemporaryNameGetsThePrivateModeToo) {
  UsualUmask umask;
  ScratchDir dir;
  StepRecorder hooks;
  PosixFileSystem files(hooks);
  const fs::path target = dir / "doc.json";
  // This write serves to learn the current counter value, from which the next temporary name is
  // worked out.
  ASSERT_TRUE(files.write_atomically(target, "first").ok());
  // The next write takes the next counter value: a file of a writer that died half-way
  // already lies under that name, open to others, and keeps its mode through O_CREAT.
  const std::string first = hooks.temps.at(0).string();
  // For example, "/t/doc.json.4242.7.tmp" loses ".tmp", the text after the last dot gives counter
  // "7", and the left-over name becomes "/t/doc.json.4242.8.tmp".
  const std::string stem = first.substr(0, first.size() - std::string(".tmp").size());
  const std::string counter = stem.substr(stem.rfind('.') + 1);
  const fs::path left_over =
      stem.substr(0, stem.size() - counter.size()) + std::to_string(std::stoull(counter) + 1) + ".tmp";
  write_file(left_over, "half-way");
  ::chmod(left_over.c_str(), 0644);

  ASSERT_TRUE(files.write_atomically(target, "second").ok());
  ASSERT_EQ(hooks.temps.size(), 2u);
  // Without this match the mode checks below would prove nothing, as the write would have created
  // a fresh file.
  EXPECT_EQ(hooks.temps[1], left_over) << "the write reuses the name of the left-over file";
  EXPECT_EQ(hooks.modes[1], 0600u) << "before the rename, while only the temporary name exists";
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(read_file(target), "second");
}

// create_folder with a mode applies it to the named folder even if that exists, while
// write_atomically sets modes on folders it creates itself and leaves existing ones alone.
TEST(PosixFileSystem, AnExistingWideFolderIsNarrowedOnlyWhenAskedFor) {
  ScratchDir dir;
  PosixFileSystem files;
  for (const char* name : {"wide", "shared"}) {
    fs::create_directories(dir / name);
    ::chmod((dir / name).c_str(), 0755);
  }
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_TRUE(files.create_folder(dir / "wide", kPrivateFolderMode).ok());
  ASSERT_TRUE(files.write_atomically(dir / "shared" / "entry.desktop", "x").ok());
  EXPECT_EQ(mode_of(dir / "wide"), 0700u);
  EXPECT_EQ(mode_of(dir.path()), 0755u) << "an ancestor that already existed is not the program's";
  EXPECT_EQ(mode_of(dir / "shared"), 0755u) << "a write leaves the folder it writes into as it was";
}

TEST(PosixFileSystem, BoundedReadOutcomes) {
  ScratchDir dir;
  PosixFileSystem files;
  write_file(dir / "ten", "0123456789");
  fs::create_directories(dir / "folder");
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the read
  // has to turn the pipe down without blocking.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "ten", dir / "link");

  struct Case {
    const char* name;
    // The limit is inclusive: the ten bytes of "ten" pass with 10 and are too large with 9.
    std::uint64_t max;
    FileRead::Outcome outcome;
    // The bytes for kRead, otherwise the error text, which is empty for kTooLarge.
    std::string bytes_or_error;
    // When false, a link as the last component is an error, while an ordinary file is read as
    // usual.
    bool follow_links = true;
  };
  const Case cases[] = {
      {"ten", 10, FileRead::Outcome::kRead, "0123456789"},
      {"ten", 100, FileRead::Outcome::kRead, "0123456789"},
      {"ten", 9, FileRead::Outcome::kTooLarge, ""},
      {"missing", 10, FileRead::Outcome::kNotFound, "No such file or directory (os error 2)"},
      {"missing/below", 10, FileRead::Outcome::kNotFound, "No such file or directory (os error 2)"},
      {"folder", 10, FileRead::Outcome::kFailed, "Is a directory (os error 21)"},
      {"pipe", 10, FileRead::Outcome::kFailed, "not a regular file"},
      {"link", 10, FileRead::Outcome::kRead, "0123456789"},
      {"link", 10, FileRead::Outcome::kFailed, "Too many levels of symbolic links (os error 40)", false},
      {"ten", 10, FileRead::Outcome::kRead, "0123456789", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " max " + std::to_string(c.max) + (c.follow_links ? "" : " no links"));
    const FileRead read = files.read_file(dir / c.name, c.max, c.follow_links);
    EXPECT_EQ(read.outcome, c.outcome);
    EXPECT_EQ(read.ok() ? read.bytes : read.error, c.bytes_or_error);
  }
}

// A file that holds more than its size says (as those under /proc do, all of size 0) is
// read whole and still bounded.
TEST(PosixFileSystem, BoundedReadOfAFileLargerThanItsStatedSize) {
  PosixFileSystem files;
  const std::string version = read_file("/proc/version");
  // The text must be longer than 10 bytes, or the read bounded to 10 below would rightly succeed.
  ASSERT_GT(version.size(), 10u);
  const FileRead whole = files.read_file("/proc/version", 1 << 20);
  EXPECT_EQ(whole.outcome, FileRead::Outcome::kRead);
  EXPECT_EQ(whole.bytes, version);
  // The stated size of 0 is within the limit, so the bound has to be checked against the bytes
  // that really arrive.
  EXPECT_EQ(files.read_file("/proc/version", 10).outcome, FileRead::Outcome::kTooLarge);
  EXPECT_EQ(files.read_file("/proc/version", version.size()).outcome, FileRead::Outcome::kRead);
}

// A file of megabytes is read into memory taken fresh from the system, whose pages the
// read asks for in one go.
TEST(PosixFileSystem, BoundedReadOfALargeFile) {
  ScratchDir dir;
  PosixFileSystem files;
  std::string large;
  // Running numbers make the content differ from place to place, so a block that is lost, repeated
  // or misplaced changes the result. The loop stops at the first length of at least 3145728 bytes.
  for (int i = 0; large.size() < (3 << 20); ++i) large += std::to_string(i) + ",";
  write_file(dir / "large", large);
  const FileRead whole = files.read_file(dir / "large", large.size());
  EXPECT_EQ(whole.outcome, FileRead::Outcome::kRead);
  // Comparing inside EXPECT_TRUE keeps megabytes of text out of the failure message.
  EXPECT_TRUE(whole.bytes == large) << "the bytes differ";
  EXPECT_EQ(files.read_file(dir / "large", large.size() - 1).outcome, FileRead::Outcome::kTooLarge);
}

// An atomic write of pieces puts them one after the other, also more of them than one
// system call takes, and replaces what the target held.
TEST(WriteAtomically, PiecesLandOneAfterTheOther) {
  std::vector<std::string> numbers;
  // Linux takes at most 1024 buffers in one gathering write, so 3000 pieces cannot go out in a
  // single call.
  for (int i = 0; i < 3000; ++i) numbers.push_back(std::to_string(i) + ",");
  const struct {
    const char* name;
    // These are views into the literals and into numbers, which therefore has to outlive the cases
    // and stay unchanged.
    std::vector<std::string_view> pieces;
  } cases[] = {
      {"one piece", {"whole"}},
      {"empty pieces among others", {"", "a", "", "bc", ""}},
      {"more pieces than one call takes", {numbers.begin(), numbers.end()}},
      {"no pieces", {}},
  };
  ScratchDir dir;
  PosixFileSystem posix;
  MemoryFileSystem memory;
  // Both implementations have to behave alike. All cases write the same target, so each one also
  // replaces the content of the case before, and "no pieces" has to leave an existing, empty file.
  for (FileSystem* files : std::initializer_list<FileSystem*>{&posix, &memory}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (files == &posix ? " on disk" : " in memory"));
      std::string expected;
      for (std::string_view piece : c.pieces) expected += piece;
      ASSERT_TRUE(files->write_atomically(dir / "doc.json", c.pieces).ok());
      const FileRead read = files->read_file(dir / "doc.json", 1 << 20);
      EXPECT_EQ(read.outcome, FileRead::Outcome::kRead);
      EXPECT_EQ(read.bytes, expected);
    }
  }
  // Looks at the disk alone: no temporary file is left after the successful writes.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.json"});
}

TEST(WriteAtomically, PiecesThatFailHalfWayLeaveTheTargetAsItWas) {
  ScratchDir dir;
  PosixFileSystem files;
  const fs::path target = dir / "doc.json";
  ASSERT_TRUE(files.write_atomically(target, "old").ok());
  // The disk fills inside the second piece: the write stops short there, and the rest of
  // that piece is refused.
  const std::string piece(3000, 'x');
  const std::vector<std::string_view> pieces(3, piece);
  const Status written = [&] {
    // With 3000 bytes per piece, 4096 falls 1096 bytes into the second one. The limit object lives
    // just as long as the lambda, so it is gone before the checks run.
    FileSizeLimit limit(4096);
    return files.write_atomically(target, pieces);
  }();
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "File too large (os error 27)");
  EXPECT_EQ(read_file(target), "old");
  // The two names are the target and the half-written temporary file.
  EXPECT_EQ(names_in(dir.path()).size(), 2u) << "a failed write leaves its temporary file behind";
}

TEST(PosixFileSystem, AFileWrittenPieceByPieceStartsEmptyAndIsTheUsersAlone) {
  UsualUmask umask;
  ScratchDir dir;
  PosixFileSystem files;
  // The old content is longer than the 12 bytes written below, so a missing truncation would leave
  // its tail in the file. Its mode 0644 likewise has to become 0600.
  write_file(dir / "old.part", "an earlier, longer content");
  ASSERT_EQ(::chmod((dir / "old.part").c_str(), 0644), 0);
  for (const char* name : {"new.part", "old.part"}) {
    SCOPED_TRACE(name);
    auto writer = files.open_for_writing(dir / name);
    ASSERT_TRUE(writer.ok()) << writer.error();
    ASSERT_TRUE((*writer)->write("first ").ok());
    ASSERT_TRUE((*writer)->write("second").ok());
    // The content and mode are looked at only after finish has reported success.
    ASSERT_TRUE((*writer)->finish().ok());
    EXPECT_EQ(read_file(dir / name), "first second");
    EXPECT_EQ(mode_of(dir / name), 0600u);
  }
}

TEST(PosixFileSystem, AFileWrittenPieceByPieceIsNeverALinksTarget) {
  ScratchDir dir;
  PosixFileSystem files;
  write_file(dir / "elsewhere", "kept");
  fs::create_symlink(dir / "elsewhere", dir / "link.part");
  auto writer = files.open_for_writing(dir / "link.part");
  ASSERT_FALSE(writer.ok());
  EXPECT_EQ(writer.error(), "Too many levels of symbolic links (os error 40)");
  // Opening must fail before any truncation, or the file behind the link would already be empty.
  EXPECT_EQ(read_file(dir / "elsewhere"), "kept");
}

TEST(PosixFileSystem, RealPathResolvesLinksAndDotsOfWhatExists) {
  ScratchDir dir;
  PosixFileSystem files;
  fs::create_directories(dir / "real");
  fs::create_symlink(dir / "real", dir / "alias");
  // The scratch folder may itself be reached through a link, so the expected paths start from its
  // canonical form.
  const fs::path real = fs::canonical(dir.path()) / "real";
  const struct {
    fs::path path;
    fs::path expected;
  } cases[] = {
      {dir / "alias", real},
      {dir / "alias" / "missing" / ".." / "file", real / "file"},
      {dir / "real" / ".." / "alias" / "new" / "deeper", real / "new" / "deeper"},
      {"relative", fs::canonical(fs::current_path()) / "relative"},
  };
  // In "alias/missing/../file", alias leads to real, and the missing folder is cancelled by the
  // "..", which gives "real/file". Components that do not exist, such as "new/deeper", are kept
  // after the resolved part, and a relative path is completed from the current folder.
  for (const auto& c : cases) {
    auto resolved = files.real_path(c.path);
    ASSERT_TRUE(resolved.ok()) << c.path << ": " << resolved.error();
    EXPECT_EQ(*resolved, c.expected) << c.path;
  }
  EXPECT_FALSE(files.real_path("").ok());
}

TEST(PosixFileSystem, CreatingExclusivelyNeverReplaces) {
  ScratchDir dir;
  PosixFileSystem files;
  ASSERT_TRUE(files.create_exclusively(dir / "key", "first").ok());
  // Success means that the file exists, not that this content is in it: the second call reports ok
  // although "first" stays. A caller that needs to know which content won has to read the file.
  ASSERT_TRUE(files.create_exclusively(dir / "key", "second").ok());
  EXPECT_EQ(read_file(dir / "key"), "first");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"key"});
}

TEST(PosixFileSystem, ASecondLockOfOneFileIsBusyUntilTheFirstGoes) {
  ScratchDir dir;
  PosixFileSystem files;
  // Starts as true so that the first call has to clear it.
  bool busy = true;
  auto first = files.try_lock(dir / "lock", &busy);
  ASSERT_TRUE(first.ok() && *first) << (first.ok() ? "no lock" : first.error());
  EXPECT_FALSE(busy);
  auto second = files.try_lock(dir / "lock", &busy);
  // A lock held elsewhere is not an error: the result is ok but holds a null pointer, and busy is
  // set. A caller has to check the pointer as well as ok().
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(busy);
  EXPECT_EQ(*second, nullptr);
  // Destroying the lock object is what releases the lock, so the third attempt succeeds.
  first->reset();
  auto third = files.try_lock(dir / "lock", &busy);
  ASSERT_TRUE(third.ok());
  EXPECT_FALSE(busy);
  EXPECT_NE(*third, nullptr);
}

TEST(TemporaryFileWriter, Names) {
  const struct {
    const char* name;
    // The process id in a name of the form target.pid.counter.tmp, or nullopt if the name does not
    // fit. The counter has to fit 64 bits, so 18446744073709551615 is accepted and the next number
    // is not. A target name is required, which rules out ".12.3.tmp", and a negative id is
    // returned as it stands.
    std::optional<long> writer;
  } cases[] = {
      {"notes.json.4242.7.tmp", 4242},
      {"pairing.bin.12.0.tmp", 12},
      {"qorvex.log.99.18446744073709551615.tmp", 99},
      {"qorvex.log.99.18446744073709551616.tmp", std::nullopt},
      {"a.1.2.tmp", 1},
      {"notes.json.tmp", std::nullopt},
      {"notes.json.12.tmp", std::nullopt},
      {".12.3.tmp", std::nullopt},
      {"x.json.12.3.tmp.bak", std::nullopt},
      {"x.json.-12.3.tmp", -12},
      {"x.json.12a.3.tmp", std::nullopt},
      {"x.json.12..tmp", std::nullopt},
      {"notes.json", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(temporary_file_writer(c.name), c.writer);
  }
}

TEST(RemoveAbandonedTemporaries, OnlyFilesOfEndedWritersGo) {
  MemoryFileSystem files;
  // Process 12 counts as running and 77 does not, so the two files of 77 are the ones to go.
  files.set_running_processes({12});
  const fs::path folder = "/data/store";
  const std::string own = std::to_string(MemoryFileSystem::kOwnProcessId);
  for (const char* name : {"notes.json", "notes.json.tmp", "x.json.12.3.tmp", "y.json.77.0.tmp",
                           "z.bin.77.5.tmp", "report.txt"}) {
    files.put(folder / name, "content");
  }
  // The own process is not in the set above, yet its file has to stay, as a write may still be
  // under way.
  files.put(folder / ("mine.json." + own + ".1.tmp"), "being written");
  // The name fits an ended writer, but this is a folder, and the clean-up removes files alone.
  ASSERT_TRUE(files.create_folder(folder / "sub.77.1.tmp", kPrivateFolderMode).ok());

  // The return value is the number of files removed.
  EXPECT_EQ(remove_abandoned_temporaries(files, folder), 2);
  for (const char* gone : {"y.json.77.0.tmp", "z.bin.77.5.tmp"}) EXPECT_FALSE(files.file(folder / gone)) << gone;
  for (const std::string& kept : std::vector<std::string>{"notes.json", "notes.json.tmp", "x.json.12.3.tmp",
                                                          "report.txt", "mine.json." + own + ".1.tmp"}) {
    EXPECT_TRUE(files.file(folder / kept)) << kept;
  }
  EXPECT_TRUE(files.exists(folder / "sub.77.1.tmp"));
}

TEST(RemoveAbandonedTemporaries, RealProcesses) {
  ScratchDir dir;
  PosixFileSystem files;
  // The same rules against real process ids: an ended process, this one, and its parent as another
  // live writer.
  const std::string ended = std::to_string(ended_process_id());
  const std::string own = std::to_string(::getpid());
  const std::string running = std::to_string(::getppid());
  for (const std::string& name : std::vector<std::string>{"doc.json." + ended + ".0.tmp", "doc.json." + own + ".3.tmp",
                                                          "doc.json." + running + ".1.tmp", "notes.json.tmp",
                                                          "doc.json"}) {
    write_file(dir / name, "x");
  }
  EXPECT_EQ(remove_abandoned_temporaries(files, dir.path()), 1);
  EXPECT_FALSE(fs::exists(dir / ("doc.json." + ended + ".0.tmp")));
  // Five files were written and the one of the ended process is gone.
  EXPECT_EQ(names_in(dir.path()).size(), 4u);
}

}  // namespace
}  // namespace qorvex
