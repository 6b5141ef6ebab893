// kv_patch: edits of a stored text at the page's UTF-16 offsets, made only against the text
// the page last saw, and written as kv_set writes.
#include "core/store/kv_store.h"
#include "core/store/store_commands.h"

#include "core/crypto/digest.h"
#include "core/dispatch/dispatcher.h"
#include "platform/files.h"
#include "platform/linux/posix_file_system.h"
#include "support/file_text.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchAppFolders;

// Cyrillic (two bytes), the Uzbek o‘ (U+2018, three bytes) and an emoji (four bytes, a
// surrogate pair in the page's strings): UTF-16 offsets and UTF-8 bytes differ in each.
const std::string kText = "{\"t\":\"Привет o‘zbek 😀!\"}";

ino_t inode(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class KvPatchTest : public ::testing::Test {
 protected:
  CommandResult patch(const std::vector<TextEdit>& edits, const std::string& base = sha256_hex(kText)) {
    return kv_patch(store, "tasks", base, edits);
  }
  std::string stored() { return read_file(document); }

  testing::ScratchDir scratch;
  ScratchAppFolders app{scratch.path()};
  fs::path document = app.roaming() / "store" / "tasks.json";
  DataFolders folders{app, system_file_system()};
  KvStore store{folders};
};

TEST_F(KvPatchTest, AppliesEditsAtUtf16OffsetsAndAnswersTheNewDigest) {
  const struct {
    const char* name;
    std::vector<TextEdit> edits;
    std::string expected;
  } cases[] = {
      {"one Cyrillic word replaced", {{6, 6, "Салом"}}, "{\"t\":\"Салом o‘zbek 😀!\"}"},
      {"the o‘ becomes o'", {{14, 1, "'"}}, "{\"t\":\"Привет o'zbek 😀!\"}"},
      {"the emoji replaced whole", {{20, 2, "🎉"}}, "{\"t\":\"Привет o‘zbek 🎉!\"}"},
      {"after the emoji", {{22, 1, "?"}}, "{\"t\":\"Привет o‘zbek 😀?\"}"},
      {"several edits, one adjacent to the next",
       {{6, 6, "Салом"}, {12, 1, "_"}, {13, 1, "O"}, {20, 2, ""}, {25, 0, "\n"}},
       "{\"t\":\"Салом_O‘zbek !\"}\n"},
      {"two insertions at one place", {{0, 0, "a"}, {0, 0, "b"}}, "ab" + kText},
      {"everything removed", {{0, 25, ""}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(kv_set(store, "tasks", kText).ok());
    auto answer = patch(c.edits);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, (Json{{"digest", sha256_hex(c.expected)}}));
    EXPECT_EQ(stored(), c.expected);
  }
}

TEST_F(KvPatchTest, NoEditsAnswerTheDigestAndRewriteNothing) {
  ASSERT_TRUE(kv_set(store, "tasks", kText).ok());
  const ino_t before = inode(document);
  auto answer = patch({});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, (Json{{"digest", sha256_hex(kText)}}));
  EXPECT_EQ(inode(document), before) << "an atomic write would have put a new file in place";
}

TEST_F(KvPatchTest, StaleBaseOrMissingDocumentIsRefusedUntouched) {
  EXPECT_EQ(patch({{0, 0, "x"}}).error(), "STORE_PATCH_STALE: tasks");
  EXPECT_FALSE(fs::exists(document)) << "no document is made from edits";

  ASSERT_TRUE(kv_set(store, "tasks", kText).ok());
  EXPECT_EQ(patch({{0, 0, "x"}}, sha256_hex(kText + " ")).error(), "STORE_PATCH_STALE: tasks");
  EXPECT_EQ(patch({}, sha256_hex("")).error(), "STORE_PATCH_STALE: tasks");
  EXPECT_EQ(stored(), kText);

  // The same edits twice: the second is made against a text that is gone.
  ASSERT_TRUE(patch({{0, 0, "x"}}).ok());
  EXPECT_EQ(patch({{0, 0, "x"}}).error(), "STORE_PATCH_STALE: tasks");
  EXPECT_EQ(stored(), "x" + kText);
}

TEST_F(KvPatchTest, ResultOverTheDocumentLimitIsRefused) {
  const std::string nearly(kMaxStoreDocumentBytes - 2, 'a');
  ASSERT_TRUE(kv_set(store, "tasks", nearly).ok());
  // "ä" is two bytes but one UTF-16 code unit: the limit counts bytes.
  EXPECT_EQ(patch({{0, 0, "\xC3\xA4"}, {1, 0, "b"}}, sha256_hex(nearly)).error(), "STORE_DOCUMENT_TOO_LARGE");
  EXPECT_EQ(fs::file_size(document), kMaxStoreDocumentBytes - 2);

  ASSERT_TRUE(patch({{0, 0, "\xC3\xA4"}}, sha256_hex(nearly)).ok()) << "exactly at the limit";
  EXPECT_EQ(fs::file_size(document), kMaxStoreDocumentBytes);
}

TEST_F(KvPatchTest, BadKeyOrBaseIsRefusedBeforeTheDisk) {
  EXPECT_EQ(kv_patch(store, "../tasks", sha256_hex(kText), {}).error(), "INVALID_NAME");
  const std::string upper(64, 'A');
  for (const std::string& base : {upper, std::string(63, 'a'), std::string(65, 'a'), std::string()}) {
    EXPECT_EQ(patch({}, base).error(),
              "invalid args `base` for command `kv_patch`: expected 64 lower-case hexadecimal digits");
  }
  EXPECT_FALSE(fs::exists(app.roaming()));
}

// A hook that holds the first write's rename until `during` has run.
class PausedRename : public FileSystemHooks {
 public:
  std::function<void()> during;
  int rename(const fs::path& from, const fs::path& to) override {
    if (auto run = std::exchange(during, nullptr)) run();
    return FileSystemHooks::rename(from, to);
  }
};

// A store over a scratch folder whose renames the test can hold.
struct PausedStore {
  testing::ScratchDir scratch;
  ScratchAppFolders app{scratch.path()};
  PausedRename hooks;
  PosixFileSystem files{hooks};
  DataFolders folders{app, files};
  KvStore store{folders};
};

TEST(KvPatchConcurrency, TwoPatchesOfOneTextDoNotBothLand) {
  using namespace std::chrono_literals;
  PausedStore paused;
  auto& [scratch, app, hooks, files, folders, store] = paused;
  ASSERT_TRUE(kv_set(store, "tasks", "abc").ok());
  const std::string base = sha256_hex("abc");

  // While the first patch is between its read and its rename, a second one against the same
  // text starts. Were they to interleave, the second would finish here and overwrite the first.
  std::future<CommandResult> second;
  hooks.during = [&] {
    second = std::async(std::launch::async, [&] { return kv_patch(store, "tasks", base, {{{3, 0, "2"}}}); });
    second.wait_for(300ms);
  };
  auto first = kv_patch(store, "tasks", base, {{{3, 0, "1"}}});
  ASSERT_TRUE(first.ok()) << first.error();
  auto late = second.get();
  ASSERT_FALSE(late.ok()) << "both patches landed";
  EXPECT_EQ(late.error(), "STORE_PATCH_STALE: tasks");
  EXPECT_EQ(read_file(app.roaming() / "store" / "tasks.json"), "abc1");
}

TEST(KvPatchConcurrency, PatchesOfTwoDocumentsDoNotWaitForEachOther) {
  using namespace std::chrono_literals;
  PausedStore paused;
  auto& [scratch, app, hooks, files, folders, store] = paused;
  ASSERT_TRUE(kv_set(store, "tasks", "abc").ok());
  ASSERT_TRUE(kv_set(store, "journal", "xyz").ok());

  // The task list's patch is held inside its rename; the journal's must land meanwhile.
  std::future<CommandResult> other;
  std::future_status journal = std::future_status::deferred;
  hooks.during = [&] {
    other = std::async(std::launch::async, [&] { return kv_patch(store, "journal", sha256_hex("xyz"), {{{0, 1, "X"}}}); });
    journal = other.wait_for(10s);
  };
  ASSERT_TRUE(kv_patch(store, "tasks", sha256_hex("abc"), {{{0, 1, "A"}}}).ok());
  EXPECT_EQ(journal, std::future_status::ready) << "the journal's patch waited for the task list's";
  EXPECT_TRUE(other.get().ok());
  EXPECT_EQ(read_file(app.roaming() / "store" / "journal.json"), "Xyz");
  EXPECT_EQ(read_file(app.roaming() / "store" / "tasks.json"), "Abc");
}

// The page names the key of every patch, refused ones included: the lock of a document is
// kept only while a patch of it runs or waits, or every key ever named would stay in memory.
TEST(KvPatchConcurrency, KeepsADocumentsLockOnlyWhileAPatchOfItRuns) {
  PausedStore paused;
  auto& [scratch, app, hooks, files, folders, store] = paused;
  ASSERT_TRUE(kv_set(store, "tasks", "abc").ok());
  std::size_t during = 0;
  hooks.during = [&] { during = store.patch_locks(); };
  ASSERT_TRUE(kv_patch(store, "tasks", sha256_hex("abc"), {{{3, 0, "1"}}}).ok());
  EXPECT_EQ(during, 1u);

  for (int i = 0; i < 2000; ++i) {
    const std::string key = "missing-" + std::to_string(i);
    ASSERT_EQ(kv_patch(store, key, sha256_hex("abc"), {{{0, 0, "x"}}}).error(), "STORE_PATCH_STALE: " + key);
  }
  EXPECT_EQ(store.patch_locks(), 0u);
}

// The page's argument object through the registered command: every edit it cannot apply is
// an argument error, and the document stays as it was.
TEST(KvPatchCommand, AnswersThroughTheDispatcher) {
  testing::ScratchDir scratch;
  ScratchAppFolders app{scratch.path()};
  DataFolders folders{app, system_file_system()};
  KvStore store{folders};
  TaskPool pool{1};
  Dispatcher dispatcher{pool};
  register_store_commands(dispatcher, store);
  auto call = [&](const std::string& args) {
    std::promise<CommandResult> answer;
    EXPECT_TRUE(dispatcher.dispatch("kv_patch", args, CallContext{"main"},
                                    [&answer](CommandResult r) { answer.set_value(std::move(r)); }));
    return answer.get_future().get();
  };

  const std::string text = "a😀b";  // four UTF-16 code units
  ASSERT_TRUE(kv_set(store, "k", text).ok());
  const std::string base = sha256_hex(text);
  auto args = [&](const std::string& edits) {
    return R"({"key":"k","base":")" + base + R"(","edits":)" + edits + "}";
  };

  auto done = call(args(R"([[1,2,"🎉"],[3,1,"c"]])"));
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(*done, (Json{{"digest", sha256_hex("a🎉c")}}));
  ASSERT_TRUE(kv_set(store, "k", text).ok());

  const std::string prefix = "invalid args `edits` for command `kv_patch`: ";
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {R"({"key":"k","base":")" + base + "\"}",
       "invalid args `edits` for command `kv_patch`: command kv_patch missing required key edits"},
      {R"({"key":"k","edits":[]})", "invalid args `base` for command `kv_patch`: command kv_patch missing required key base"},
      {args("{}"), prefix + "invalid type: a map, expected a sequence"},
      {args("[5]"), prefix + "edit 0: invalid type: integer `5`, expected [at, remove, insert]"},
      {args("[[0,0]]"), prefix + "edit 0: invalid length 2, expected [at, remove, insert]"},
      {args(R"([[-1,0,""]])"), prefix + "edit 0: at: invalid type: integer `-1`, expected u64"},
      {args(R"([[0,1.5,""]])"), prefix + "edit 0: remove: invalid type: floating point `1.5`, expected u64"},
      {args(R"([["1",0,""]])"), prefix + "edit 0: at: invalid type: string \"1\", expected u64"},
      {args(R"([[0,0,5]])"), prefix + "edit 0: insert: invalid type: integer `5`, expected a string"},
      {args(R"([[0,0,null]])"), prefix + "edit 0: insert: invalid type: null, expected a string"},
      {args(R"([[0,3,""],[1,0,"x"]])"),
       prefix + "edit 1: at 1 is before the end of edit 0 (3): edits must be in ascending order and must not overlap"},
      {args(R"([[3,0,""],[0,0,"x"]])"),
       prefix + "edit 1: at 0 is before the end of edit 0 (3): edits must be in ascending order and must not overlap"},
      {args(R"([[5,0,"x"]])"), prefix + "edit 0: at 5 is past the end of the text (4 UTF-16 code units)"},
      {args(R"([[3,2,""]])"), prefix + "edit 0: at 3 + remove 2 is past the end of the text (4 UTF-16 code units)"},
      {args(R"([[1,18446744073709551615,""]])"),
       prefix + "edit 0: at 1 + remove 18446744073709551615 is past the end of the text (4 UTF-16 code units)"},
      {args(R"([[2,0,"x"]])"), prefix + "edit 0: at 2 falls inside a surrogate pair"},
      {args(R"([[0,0,"x"],[1,1,""]])"), prefix + "edit 1: at 1 + remove 1 falls inside a surrogate pair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto answer = call(c.args);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_EQ(read_file(app.roaming() / "store" / "k.json"), text);
  }
}

}  // namespace
}  // namespace qorvex
