// The platform classes of the desktop program beyond CoreServices: chosen here so that
// the shell names only the interfaces. Each object returned is the caller's.
#pragma once

#include "platform/desktop_probe.h"
#include "platform/global_shortcuts.h"
#include "platform/process_table.h"
#include "platform/system_settings.h"

#include <memory>

namespace qorvex {

// Global shortcuts on the desktop of this session.
std::unique_ptr<GlobalShortcuts> make_global_shortcuts();
// What the foreground window of this session is.
std::unique_ptr<DesktopProbe> make_desktop_probe();
// The running processes of this system.
std::unique_ptr<ProcessTable> make_process_table();
// The desktop's own settings tool.
std::unique_ptr<SystemSettings> make_system_settings();

}  // namespace qorvex
