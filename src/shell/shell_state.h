// Flags of the shell that commands and window events share. The flags are atomics: the
// fallback show and the quit watchdog read them from other threads.
#pragma once

#include <atomic>

namespace qorvex::shell {

struct ShellState {
  std::atomic<bool> quitting{false};
  std::atomic<bool> hidden_notice_sent{false};
  std::atomic<bool> ready{false};
  std::atomic<bool> keep_in_tray{false};
  bool background = false;  // set once at start-up from "--background"
};

}  // namespace qorvex::shell
