// The self-test report: its document and its exact text.
#pragma once

#include "core/selftest/check_outcome.h"
#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qorvex {

struct SelfTestReport {
  std::string app;
  std::string version;
  std::string executable;
  uint64_t finished_at = 0;  // whole seconds since 1970-01-01 UTC
  Json os;                   // members in record order
  bool passed = false;
  std::vector<CheckResult> checks;
};

// Whole seconds since 1970 of `when`, truncated; 0 for a time before 1970.
uint64_t unix_seconds(std::chrono::system_clock::time_point when);

// The report as pretty-printed UTF-8 JSON: two blanks of indentation per level, members in
// record order, "data" left out when absent, the members of every object inside "data" in
// byte order of their keys, no line feed after the final "}". Text that is not valid UTF-8
// (a path, a port label) is written with U+FFFD in place of the bad bytes.
Result<std::string> report_text(const SelfTestReport& report);

// Creates the missing folders above `path` (a failure there is left to the write) and
// writes `text` as the file's whole content with one plain write: no temporary file.
// An empty path, a folder, or any failure to open or write is an error.
Status write_report_file(const std::filesystem::path& path, std::string_view text);

}  // namespace qorvex
