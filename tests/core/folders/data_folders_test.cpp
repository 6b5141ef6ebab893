/*
 * Exercises how DataFolders finds, creates, narrows and cleans the program's folders, each time
 * inside a fresh scratch folder. Its getters return either a path or an error text that starts
 * with a code. A sub folder is resolved on the first successful call and then kept, while a failed
 * call leaves nothing behind, so the same object can succeed later. Opening a sub folder also
 * removes temporary files whose writers have ended.
 */
#include "core/folders/data_folders.h"
#include "core/folders/data_folders.h"
#include "support/ended_process.h"
#include "support/file_text.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::ScratchAppFolders;

// The mask leaves just the permission bits, without the file type. If stat fails, the zeroed
// struct makes the result 0 and the test goes on with a recorded failure.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST(DataFolders, RootFoldersAreCreatedAndPrivate) {
  testing::ScratchDir dir;
  ScratchAppFolders app(dir.path());
  DataFolders folders(app, system_file_system());

  auto roaming = folders.ensure_app_data_dir();
  auto local = folders.ensure_app_local_data_dir();
  ASSERT_TRUE(roaming.ok());
  ASSERT_TRUE(local.ok());
  EXPECT_EQ(*roaming, dir / "roaming" / "uz.qorvex.companion");
  EXPECT_EQ(*local, dir / "local" / "uz.qorvex.companion");
  EXPECT_TRUE(fs::is_directory(*roaming));
  EXPECT_TRUE(fs::is_directory(*local));
  // owner_all is mode 0700, so group and others get nothing.
  EXPECT_EQ(fs::status(*roaming).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(*local).permissions(), fs::perms::owner_all);
}

TEST(DataFolders, OpeningASubFolderRemovesTemporaryFilesOfEndedWriters) {
  const std::string ended = std::to_string(testing::ended_process_id());
  const std::string running = std::to_string(::getppid());
  for (const char* name : {"store", "vault", "Diagnostics"}) {
    SCOPED_TRACE(name);
    testing::ScratchDir dir;
    ScratchAppFolders app(dir.path());
    DataFolders folders(app, system_file_system());
    const fs::path sub = app.roaming() / name;
    // The folder has to exist with its files before the getter runs, since opening it is what
    // triggers the removal.
    fs::create_directories(sub);
    // Each kept name misses one condition: the second has no process id, the third names a running
    // process, and the last has "tmp" before its numbers instead of at the end.
    const std::vector<std::string> kept = {"notes.json", "notes.json.tmp", "x.json." + running + ".3.tmp",
                                           "x.json.tmp.1.2"};
    for (const std::string& file : kept) testing::write_file(sub / file, "keep");
    testing::write_file(sub / ("notes.json." + ended + ".0.tmp"), std::string(4096, 'x'));
    testing::write_file(sub / ("pairing.bin." + ended + ".7.tmp"), "half");

    // The conditional picks the getter that belongs to the folder name, and Diagnostics is the
    // fallback.
    ASSERT_TRUE((std::string(name) == "store"   ? folders.store_dir()
                 : std::string(name) == "vault" ? folders.vault_dir()
                                                : folders.diagnostics_dir())
                    .ok());
    // names_in is compared element by element, so the expected names need the same sorted order.
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::names_in(sub), expected);
  }
}

TEST(DataFolders, ExistingWideFoldersAreNarrowedAtStart) {
  testing::ScratchDir dir;
  ScratchAppFolders app(dir.path());
  DataFolders folders(app, system_file_system());
  const fs::path local = dir / "local" / "uz.qorvex.companion";
  const std::vector<fs::path> program_folders = {app.roaming(), app.roaming() / "store", local, local / "keys"};
  // The mode that create_directories gives depends on the umask, so chmod sets 0755 outright.
  // Under a strict umask the folders could otherwise start at 0700 and the test would prove
  // nothing.
  for (const fs::path& folder : program_folders) {
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
  }
  testing::write_file(app.roaming() / "note.txt", "a file is left as it is");
  ::chmod((app.roaming() / "note.txt").c_str(), 0644);

  // No getter has been called on this object, so narrowing must find the existing folders by
  // itself, including those one level down.
  folders.narrow_existing_folders();

  for (const fs::path& folder : program_folders) EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_EQ(mode_of(app.roaming() / "note.txt"), 0644u);
}

TEST(DataFolders, SubFoldersLiveInTheRoamingFolder) {
  testing::ScratchDir dir;
  ScratchAppFolders app(dir.path());
  DataFolders folders(app, system_file_system());
  const fs::path roaming = dir / "roaming" / "uz.qorvex.companion";

  struct Case {
    const char* name;
    // A pointer to a member function, so that one loop can call each getter on the same object.
    Result<fs::path> (DataFolders::*get)();
    fs::path expected;
  };
  const Case cases[] = {
      {"store", &DataFolders::store_dir, roaming / "store"},
      {"vault", &DataFolders::vault_dir, roaming / "vault"},
      {"Diagnostics", &DataFolders::diagnostics_dir, roaming / "Diagnostics"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = (folders.*c.get)();
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
}

TEST(DataFolders, UnresolvableFolderIsPathUnavailableAndNotCached) {
  testing::ScratchDir dir;
  ScratchAppFolders app(dir.path());
  DataFolders folders(app, system_file_system());
  // Set before the first call, so no getter has a kept path to fall back on.
  app.fail = true;

  // When the root itself cannot be resolved, the store and vault getters report PATH_UNAVAILABLE
  // too. Their own codes are for a sub folder that cannot be created.
  for (auto get : {&DataFolders::ensure_app_data_dir, &DataFolders::ensure_app_local_data_dir,
                   &DataFolders::store_dir, &DataFolders::vault_dir, &DataFolders::diagnostics_dir}) {
    auto got = (folders.*get)();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "PATH_UNAVAILABLE: HOME is not set");
  }

  // The same object is used again, so this call succeeds only if the earlier failure was not kept.
  app.fail = false;
  auto store = folders.store_dir();
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_TRUE(fs::is_directory(*store));
}

TEST(DataFolders, RootThatCannotBeCreatedIsPathUnavailable) {
  testing::ScratchDir dir;
  // The temporary stream closes at the end of this statement, which leaves a plain file where a
  // parent folder is needed.
  std::ofstream(dir / "roaming") << "a file where the folder should be";
  ScratchAppFolders app(dir.path());
  DataFolders folders(app, system_file_system());

  auto got = folders.ensure_app_data_dir();
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().starts_with("PATH_UNAVAILABLE: ")) << got.error();
  // Only the form of the system error is checked here, not its number or text.
  EXPECT_NE(got.error().find("(os error "), std::string::npos) << got.error();
}

TEST(DataFolders, SubFolderCreationFailureUsesTheOwnersCodeAndIsRetried) {
  testing::ScratchDir dir;
  ScratchAppFolders app(dir.path());
  DataFolders folders(app, system_file_system());
  const fs::path roaming = dir / "roaming" / "uz.qorvex.companion";
  // With the root already in place, the blocked sub folder is the only thing that can fail, so the
  // error carries the code of that folder.
  fs::create_directories(roaming);

  struct Case {
    const char* name;
    Result<fs::path> (DataFolders::*get)();
    const char* code;
  };
  const Case cases[] = {
      {"store", &DataFolders::store_dir, "STORE_UNAVAILABLE: "},
      {"vault", &DataFolders::vault_dir, "SECRET_UNAVAILABLE: "},
      {"Diagnostics", &DataFolders::diagnostics_dir, "PATH_UNAVAILABLE: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain file takes the folder's name. Creating the folder then ends in ENOTDIR, which is
    // error 20 on Linux.
    std::ofstream(roaming / c.name) << "blocker";
    auto failed = (folders.*c.get)();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), std::string(c.code) + "Not a directory (os error 20)");

    // With the blocker gone, the next call on the same object has to try again and create the
    // folder.
    fs::remove(roaming / c.name);
    auto resolved = (folders.*c.get)();
    ASSERT_TRUE(resolved.ok()) << resolved.error();
    EXPECT_TRUE(fs::is_directory(roaming / c.name));
  }
}

TEST(DataFolders, SubFolderIsResolvedOnceThenKept) {
  testing::ScratchDir dir;
  ScratchAppFolders app(dir.path());
  DataFolders folders(app, system_file_system());

  auto first = folders.store_dir();
  ASSERT_TRUE(first.ok());
  // Read after the first call, so that any further lookup of the roaming folder shows up as a
  // higher count.
  const int calls = app.roaming_calls;
  // Deleting the folder separates a kept path from a fresh one: the second call still succeeds but
  // returns a path that no longer exists. Callers therefore cannot take a successful result as
  // proof that the folder is still there.
  fs::remove_all(*first);

  auto second = folders.store_dir();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(app.roaming_calls, calls) << "a kept folder is not resolved again";
  EXPECT_FALSE(fs::exists(*first)) << "a kept folder is not checked or recreated";
}

}  // namespace
}  // namespace qorvex
