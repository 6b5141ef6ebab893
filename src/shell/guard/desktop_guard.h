// The focus guard of this desktop: the X11 window probe, the /proc process table, the
// AT-SPI accessibility probe and the sampler thread that uses them, alive together.
#pragma once

#include "core/guard/focus_guard.h"
#include "core/guard/guard_commands.h"
#include "platform/linux/procfs_process_table.h"
#include "platform/linux/x11_desktop_probe.h"
#include "shell/guard/atspi_accessibility.h"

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
  X11DesktopProbe desktop_;
  ProcfsProcessTable processes_;
  AtspiAccessibilityProbe accessibility_;
  FocusGuard guard_{desktop_, processes_, accessibility_};
  GuardServices services_{guard_, processes_};
};

}  // namespace qorvex::shell
