// Processes as the Linux kernel lists them under /proc: a process's program is the target
// of its `exe` link.
#pragma once

#include "platform/process_table.h"

#include <filesystem>

namespace qorvex {

// `root` is "/" in the program; tests point it at a folder that mimics /proc (numbered
// folders holding an `exe` symbolic link). Processes come in order of their ids. A program
// file replaced while the process runs is still named by its path (the kernel's
// " (deleted)" note is dropped). Processes of other users and kernel threads, whose link
// cannot be read, are left out.
class ProcfsProcessTable final : public ProcessTable {
 public:
  explicit ProcfsProcessTable(std::filesystem::path root = "/");
  Result<std::string> image_path(uint32_t pid) override;
  Result<std::vector<RunningProcess>> list() override;

 private:
  std::filesystem::path proc_;
};

}  // namespace qorvex
