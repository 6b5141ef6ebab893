/*
 * Checks that a save which fails partway leaves the existing file as it was, by capping the size a
 * file may reach.
 */
#include "core/files/user_files.h"
#include "platform/linux/posix_file_system.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::read_file;
using testing::ScratchDir;

TEST(SaveUserFile, AFailedWriteKeepsThePreviousFileAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  fs::path path = dir / "report.pdf";
  std::ofstream(path, std::ios::binary) << "the report saved yesterday";

  // The lambda confines the limit to the save. 100000 bytes against a cap of 4096 make the write
  // itself fail, after the save has begun.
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
