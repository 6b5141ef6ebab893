// The storage check over the real atomic write: its success, each failure detail, and the
// scratch folder gone afterwards in every case.
#include "core/selftest/storage_check.h"

#include "platform/files.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace qorvex {
namespace {

// The real file system, with the n-th rename (counted from 1) replaced.
class BentRename final : public FileSystemHooks {
 public:
  using Rename = std::function<int(const std::filesystem::path&, const std::filesystem::path&)>;
  // Passing 0 for which leaves the renames alone: the count is raised before the comparison, so it
  // is at least 1. That is why the cases with 0 may pass a null function, which would throw if
  // called.
  BentRename(int which, Rename rename) : which_(which), bent_(std::move(rename)) {}
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Results are 0 for success or an errno value, as in the EIO case. The replacement runs
    // instead of the real rename, so no file moves unless it does so itself.
    return ++count_ == which_ ? bent_(from, to) : FileSystemHooks::rename(from, to);
  }

 private:
  int which_;
  int count_ = 0;
  Rename bent_;
};

TEST(StorageCheck, Details) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& temp, const std::filesystem::path& scratch)> prepare;
    int bent_rename;  // 0: none
    BentRename::Rename rename;
    std::string detail;
  };
  const auto no_prep = [](const std::filesystem::path&, const std::filesystem::path&) {};
  // The first rename puts the document in place and the second replaces it, so bending the second
  // leaves a complete old document behind. Where it returns 0 without moving anything, the check
  // reads the old content and reports the replacement as lost.
  const std::vector<Case> cases = {
      {"passes", no_prep, 0, nullptr, "atomic write and replace"},
      {"the scratch folder cannot be made",
       [](const std::filesystem::path&, const std::filesystem::path& scratch) { testing::write_file(scratch, "a file"); },
       0, nullptr, "write: Not a directory (os error 20)"},
      {"the second rename fails", no_prep, 2,
       [](const std::filesystem::path&, const std::filesystem::path&) { return EIO; },
       "replace: Input/output error (os error 5)"},
      {"the document cannot be read", no_prep, 2,
       [](const std::filesystem::path& from, const std::filesystem::path& to) {
         // The old document has to go before a folder can take its name. Returning 0 then makes
         // the replacement look successful, so the failure first shows when the document is read.
         std::filesystem::remove(to);
         std::filesystem::create_directory(to);
         std::filesystem::remove(from);
         return 0;
       },
       "read: Is a directory (os error 21)"},
      {"the replacement is lost", no_prep, 2,
       [](const std::filesystem::path&, const std::filesystem::path&) { return 0; }, "the replaced document was lost"},
      {"a stale file lies in the folder",
       [](const std::filesystem::path&, const std::filesystem::path& scratch) {
         // The stale file is counted together with the document itself, hence 2 in the detail.
         std::filesystem::create_directory(scratch);
         testing::write_file(scratch / "stale.tmp", "x");
       },
       0, nullptr, "2 files left behind by the atomic write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir temp;
    // Has to match the name check_storage derives from the temp folder and the number 4242 passed
    // below; otherwise the prepared obstacles would lie where the check never looks.
    const auto scratch = temp / "qorvex-self-test-4242";
    c.prepare(temp.path(), scratch);
    BentRename hooks(c.bent_rename, c.rename);
    const auto outcome = check_storage({temp.path(), 4242, "/home/u/.config/uz.qorvex.companion"}, hooks);
    EXPECT_EQ(outcome.detail, c.detail);
    // Only the first case may succeed, and only a success carries the data root.
    EXPECT_EQ(outcome.ok, c.rename == nullptr && c.detail == "atomic write and replace");
    if (outcome.ok) {
      ASSERT_TRUE(outcome.data);
      EXPECT_EQ(outcome.data->dump(), R"({"dataRoot":"/home/u/.config/uz.qorvex.companion"})");
    } else {
      EXPECT_FALSE(outcome.data);
    }
    // Removed whatever happened; a file of that name is no scratch folder of ours either way.
    EXPECT_FALSE(std::filesystem::is_directory(scratch));
  }
}

}  // namespace
}  // namespace qorvex
