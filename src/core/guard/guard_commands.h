// The focus guard's commands: `guard_sample` and `guard_running_browsers`. Neither answers
// with an error once its arguments are decoded: a failure shapes the answer instead (the
// empty sample, the empty list).
#pragma once

#include "core/dispatch/dispatcher.h"

namespace qorvex {

class FocusGuard;
class ProcessTable;

struct GuardServices {
  FocusGuard& guard;
  ProcessTable& processes;
};

void register_guard_commands(Dispatcher& dispatcher, GuardServices& services);

}  // namespace qorvex
