/*
 * Maps process image names to browser ids, skipping processes that match no known browser.
 */
#include "core/guard/running_browsers.h"

#include "core/guard/known_browsers.h"

#include <algorithm>

namespace qorvex {

std::vector<std::string> list_running_browsers(ProcessTable& processes) {
  std::vector<std::string> ids;
  auto listed = processes.list();
  if (!listed) return ids;
  for (const RunningProcess& process : *listed) {
    const auto id = browser_for_executable(process.image_name);
    // Comparing ids, not file names, merges differently named builds of one browser.
    if (id && std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.emplace_back(*id);
  }
  return ids;
}

}  // namespace qorvex
