// The processes of the machine as far as the program needs them: which program a process
// runs, and the list of processes with their programs. Abstract so that tests hand in a
// fake process list.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qorvex {

struct RunningProcess {
  uint32_t pid = 0;
  std::string image_name;  // the file name of the program it runs, e.g. "firefox-esr"
};

// Safe to call from any thread; keeps nothing between calls.
class ProcessTable {
 public:
  virtual ~ProcessTable() = default;

  // The full path of the program file that process `pid` runs. An error when the process
  // does not exist or may not be inspected.
  virtual Result<std::string> image_path(uint32_t pid) = 0;
  // Every process whose program can be read, in process order; the ones that cannot be
  // inspected are left out. An error only when the list itself cannot be read.
  virtual Result<std::vector<RunningProcess>> list() = 0;
};

}  // namespace qorvex
