// The focus guard of this desktop: the window probe and process table of this system
// (services/desktop_platform.h), the AT-SPI accessibility probe and the sampler thread
// that uses them, alive together.
#pragma once

#include "core/guard/focus_guard.h"
#include "core/guard/guard_commands.h"
#include "services/desktop_platform.h"
#include "shell/guard/atspi_accessibility.h"

#include <memory>

namespace qorvex::shell {

// Must outlive the worker pool whose tasks call the guard commands. Destroying it stops
// the sampler thread after the sample it is computing.
class DesktopGuard {
 public:
  DesktopGuard() = default;
  DesktopGuard(const DesktopGuard&) = delete;
  DesktopGuard& operator=(const DesktopGuard&) = delete;

  GuardServices& services() { return services_; }

 private:
  std::unique_ptr<DesktopProbe> desktop_ = make_desktop_probe();
  std::unique_ptr<ProcessTable> processes_ = make_process_table();
  AtspiAccessibilityProbe accessibility_;
  FocusGuard guard_{*desktop_, *processes_, accessibility_};
  GuardServices services_{guard_, *processes_};
};

}  // namespace qorvex::shell
