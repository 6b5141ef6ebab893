// What the program keeps in its folders is readable by the user alone, whatever umask the
// session runs with.
#include "core/diag/diagnostics_commands.h"
#include "core/diag/diagnostics_log.h"
#include "core/secure/secure_store.h"
#include "core/store/kv_store.h"
#include "core/folders/data_folders.h"
#include "platform/linux/posix_file_system.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// EXPECT is used because ASSERT cannot leave a function that returns a value. If stat fails,
// `info` stays zeroed and the result is 0, which matches no row of the table.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Marks the text with a leading # instead of encrypting it, as only the file modes matter here;
// unprotect drops that one character again.
class PassThroughProtector final : public DataProtector {
 public:
  Result<std::string> protect(std::string_view plain, std::string_view) override { return "#" + std::string(plain); }
  Result<std::string> unprotect(std::string_view blob, std::string_view) override {
    return std::string(blob.substr(1));
  }
};

TEST(ProgramFileModes, DocumentsVaultItemsAndDiagnosticsAreTheUsersAlone) {
  // Under 022 a file created with 0666 becomes 0644, so the modes expected below must come from
  // the program itself. The umask belongs to the whole process, hence the old value is kept.
  const mode_t old_umask = ::umask(022);
  testing::ScratchDir dir;
  testing::ScratchAppFolders app(dir.path());
  PosixFileSystem files;
  DataFolders folders(app, files);
  KvStore store(folders);
  PassThroughProtector protector;
  SecureStore vault(folders, protector);
  DiagnosticsLog log;
  open_diagnostics_log(folders, log);

  ASSERT_TRUE(kv_set(store, "qorvex.native.tasks.v1", "{}").ok());
  ASSERT_TRUE(secure_write(vault, "pairing-credential", "token").ok());
  log.append_line("native", "started");
  ASSERT_TRUE(diagnostics_write(folders, "ota-last-profile.json", "{}").ok());
  ::umask(old_umask);

  const fs::path roaming = app.roaming();
  // Folders carry 0700 rather than 0600 because a folder cannot be entered without its execute
  // bit.
  const struct {
    fs::path path;
    unsigned mode;
  } cases[] = {
      {roaming, 0700},
      {roaming / "store", 0700},
      {roaming / "store" / "qorvex.native.tasks.v1.json", 0600},
      {roaming / "vault", 0700},
      {roaming / "vault" / "pairing-credential.bin", 0600},
      {roaming / "Diagnostics", 0700},
      {roaming / "Diagnostics" / "qorvex.log", 0600},
      {roaming / "Diagnostics" / "ota-last-profile.json", 0600},
  };
  for (const auto& c : cases) EXPECT_EQ(mode_of(c.path), c.mode) << c.path;
}

}  // namespace
}  // namespace qorvex
