#include "core/files/user_files.h"
#include "platform/linux/posix_file_system.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;

// Lowers the largest file size this process may write, as a full disk would stop it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(SaveUserFile, AFailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  fs::path path = dir / "report.pdf";
  std::ofstream(path, std::ios::binary) << "the report saved yesterday";

  Status saved = [&] {
    FileSizeLimit limit(4096);
    PosixFileSystem files;
    return save_user_file(files, path, std::string(100000, 'x'));
  }();

  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "FILE_WRITE_FAILED: File too large (os error 27)");
  EXPECT_EQ(read_file(path), "the report saved yesterday");
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{path});
}

}  // namespace
}  // namespace qorvex
