// Which of the known browsers have at least one process running.
#pragma once

#include "platform/process_table.h"

#include <string>
#include <vector>

namespace qorvex {

// Browser ids, each once, in the order in which each browser's first process appears in
// the process list; the empty list when the list cannot be read. Blocking.
std::vector<std::string> list_running_browsers(ProcessTable& processes);

}  // namespace qorvex
