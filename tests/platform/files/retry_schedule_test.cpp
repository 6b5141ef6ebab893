// The retry schedule of the atomic write's rename and of the retrying removal, run on a
// fake clock: every pause advances the clock instead of sleeping.
#include "platform/files.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <vector>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using std::chrono::milliseconds;

// Fails each rename and removal with the next of the scripted errors (the last one
// repeats); 0 performs the real operation. Records when each attempt happened.
class ScriptedHooks : public FileSystemHooks {
 public:
  // The list must not be empty, because next_error reads its last entry and would index out of
  // range.
  explicit ScriptedHooks(std::vector<int> errors) : errors_(std::move(errors)) {}

  int rename(const fs::path& from, const fs::path& to) override {
    const int error = next_error();
    return error != 0 ? error : FileSystemHooks::rename(from, to);
  }
  int remove(const fs::path& path) override {
    // With the flag off, removals are real and not recorded, so clearing away a temporary file
    // after a failed rename cannot use up a scripted error or add an attempt.
    if (scripting_removals) {
      const int error = next_error();
      return error != 0 ? error : FileSystemHooks::remove(path);
    }
    return FileSystemHooks::remove(path);
  }
  std::chrono::steady_clock::time_point now() override { return now_; }
  // Moving the clock by exactly the pause makes the attempt times predictable and lets three
  // seconds of retries pass at once.
  void sleep(milliseconds pause) override {
    pauses.push_back(pause.count());
    now_ += pause;
  }

  bool scripting_removals = false;
  std::vector<long> attempts;  // milliseconds since the start of the retries
  std::vector<long> pauses;

 private:
  int next_error() {
    attempts.push_back(std::chrono::duration_cast<milliseconds>(now_ - start_).count());
    // The attempt is recorded first, so the size is at least 1. With errors {EBUSY, 0}, the first
    // attempt gets index 0, the second index 1, and any later one stays at 1.
    const std::size_t index = std::min(attempts.size() - 1, errors_.size() - 1);
    return errors_[index];
  }

  std::vector<int> errors_;
  // Has to be declared before now_, which is initialised from it.
  std::chrono::steady_clock::time_point start_{std::chrono::hours(1)};
  std::chrono::steady_clock::time_point now_ = start_;
};

// Attempt times in milliseconds when the error never clears. The pauses double from 4 to 128,
// which leads to 252, and then stay at 160: 252 + 18 * 160 = 3132. The attempt at 2972 is still
// under three seconds, so one more pause and a last attempt follow.
const std::vector<long> kFullSchedule = {0,    4,    12,   28,   60,   124,  252,  412,  572,
                                         732,  892,  1052, 1212, 1372, 1532, 1692, 1852, 2012,
                                         2172, 2332, 2492, 2652, 2812, 2972, 3132};

TEST(AtomicWriteRetry, BusyTargetIsRetriedForThreeSecondsThenFailsLeavingTargetAlone) {
  testing::ScratchDir dir;
  const fs::path target = dir / "doc.json";
  ASSERT_TRUE(atomic_write(target, "old").ok());

  // A single entry repeats for good, so the rename never succeeds.
  ScriptedHooks hooks({EBUSY});
  const Status written = atomic_write(target, "new", hooks);

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), os_error_text(EBUSY));
  EXPECT_EQ(hooks.attempts, kFullSchedule);
  // Doubling 128 would give 256, but the pause is capped at 160.
  EXPECT_EQ(std::vector<long>(hooks.pauses.begin(), hooks.pauses.begin() + 8),
            (std::vector<long>{4, 8, 16, 32, 64, 128, 160, 160}));
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "the temporary file must be deleted after the last failed rename";
}

TEST(AtomicWriteRetry, TransientErrorsThatClearLetTheWriteSucceed) {
  struct Case {
    const char* name;
    std::vector<int> errors;
    std::vector<long> attempts;
  };
  // Each time is the sum of the pauses so far: 0, then 4, then 4 + 8 = 12, then 12 + 16 = 28. The
  // two busy errors share one schedule, and switching between them does not start it again.
  const Case cases[] = {
      {"busy twice", {EBUSY, EBUSY, 0}, {0, 4, 12}},
      {"text file busy once", {ETXTBSY, 0}, {0, 4}},
      {"mixed transient errors", {EBUSY, ETXTBSY, EBUSY, 0}, {0, 4, 12, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    const fs::path target = dir / "doc.json";
    ScriptedHooks hooks(c.errors);
    ASSERT_TRUE(atomic_write(target, "content", hooks).ok());
    EXPECT_EQ(hooks.attempts, c.attempts);
    EXPECT_EQ(read_file(target), "content");
  }
}

TEST(AtomicWriteRetry, FinalErrorsAreNotRetried) {
  // Waiting is not expected to clear these errors, so the first one ends the write after a single
  // attempt at time 0 and is reported unchanged.
  for (const int error : {EACCES, EPERM, EXDEV, ENOSPC, EISDIR}) {
    SCOPED_TRACE(error);
    testing::ScratchDir dir;
    const fs::path target = dir / "doc.json";
    ScriptedHooks hooks({error});
    const Status written = atomic_write(target, "content", hooks);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), os_error_text(error));
    EXPECT_EQ(hooks.attempts, std::vector<long>{0});
    EXPECT_TRUE(hooks.pauses.empty());
    EXPECT_TRUE(fs::is_empty(dir.path())) << "neither target nor temporary file may remain";
  }
}

TEST(RemoveFileRetry, SchedulesAndOutcomes) {
  struct Case {
    const char* name;
    std::vector<int> errors;
    bool ok;
    std::vector<long> attempts;
  };
  // ENOENT counts as success, since the goal is that the file is gone, even if it vanishes between
  // two attempts. A busy file follows the same schedule as the rename, and any other error ends
  // the removal at once.
  const Case cases[] = {
      {"missing file is removed at once", {ENOENT}, true, {0}},
      {"busy then missing", {EBUSY, ENOENT}, true, {0, 4}},
      {"busy then removed", {EBUSY, EBUSY, 0}, true, {0, 4, 12}},
      {"busy for good", {EBUSY}, false, kFullSchedule},
      {"final error at once", {EACCES}, false, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    const fs::path file = dir / "doc.json";
    std::ofstream(file) << "x";
    ScriptedHooks hooks(c.errors);
    // Makes the removal draw from the script and be recorded; without it the attempts would stay
    // empty.
    hooks.scripting_removals = true;
    const Status removed = remove_file_with_retry(file, hooks);
    EXPECT_EQ(removed.ok(), c.ok);
    EXPECT_EQ(hooks.attempts, c.attempts);
  }
}

TEST(RemoveFileRetry, MissingFileOrFolderSucceedsWithoutPause) {
  testing::ScratchDir dir;
  // The removals are real here: one path lacks just the file, the other its folder as well, and
  // both count as already removed.
  for (const fs::path& path : {dir / "absent.json", dir / "no-folder" / "absent.json"}) {
    ScriptedHooks hooks({0});
    EXPECT_TRUE(remove_file_with_retry(path, hooks).ok());
    EXPECT_TRUE(hooks.pauses.empty());
  }
}

}  // namespace
}  // namespace qorvex
