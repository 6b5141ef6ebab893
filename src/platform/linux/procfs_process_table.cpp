/*
 * Finds running processes by the numbered folders under `proc_` and names each one's program
 * through its `exe` link. list() collects and sorts the ids first, then asks image_path() about
 * each, so both apply the same rules to a link. Nothing is cached: a process can end between the
 * two steps.
 */
#include "platform/linux/procfs_process_table.h"

#include "base/error_codes.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeletedNote = " (deleted)";

// Accepts a name only when all of it is a decimal number from 1 to 4294967295: "42" gives 42,
// while "self", "42a", "0" and an overflowing number give nothing.
std::optional<uint32_t> pid_of(const std::string& name) {
  uint32_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end != name.data() + name.size() || pid == 0) return std::nullopt;
  return pid;
}

}  // namespace

ProcfsProcessTable::ProcfsProcessTable(std::filesystem::path root) : proc_(std::move(root) / "proc") {}

Result<std::string> ProcfsProcessTable::image_path(uint32_t pid) {
  if (pid == 0) return make_error(error_code::kNoProcess, "process 0");
  std::error_code ec;
  std::string target = fs::read_symlink(proc_ / std::to_string(pid) / "exe", ec).string();
  if (ec) return make_error(error_code::kNoProcess, ec.message());
  // "/usr/bin/app (deleted)" has 22 characters; dropping the note's 10 leaves "/usr/bin/app".
  if (target.ends_with(kDeletedNote)) target.resize(target.size() - kDeletedNote.size());
  if (target.empty()) return make_error(error_code::kNoProcess, "no program path");
  return target;
}

Result<std::vector<RunningProcess>> ProcfsProcessTable::list() {
  std::error_code ec;
  fs::directory_iterator entries(proc_, ec);
  if (ec) return make_error(error_code::kNoProcessList, ec.message());
  std::vector<uint32_t> pids;
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (auto pid = pid_of(entries->path().filename().string())) pids.push_back(*pid);
  }
  if (ec) return make_error(error_code::kNoProcessList, ec.message());
  std::sort(pids.begin(), pids.end());

  std::vector<RunningProcess> processes;
  for (uint32_t pid : pids) {
    auto path = image_path(pid);
    // A process without a readable link is skipped, so one that has just ended does not fail the
    // whole list.
    if (!path) continue;
    const std::size_t slash = path->rfind('/');
    processes.push_back({pid, slash == std::string::npos ? *path : path->substr(slash + 1)});
  }
  return processes;
}

}  // namespace qorvex
