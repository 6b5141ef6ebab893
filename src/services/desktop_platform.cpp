/*
 * Ties each desktop interface to its Linux implementation, so that a different choice of class is
 * made here alone. Each call builds a new object; callers share none through these functions.
 */
#include "services/desktop_platform.h"

#include "platform/linux/procfs_process_table.h"
#include "platform/linux/x11_desktop_probe.h"
#include "platform/linux/x11_global_shortcuts.h"
#include "platform/linux/xdg_system_settings.h"

namespace qorvex {

std::unique_ptr<GlobalShortcuts> make_global_shortcuts() { return std::make_unique<X11GlobalShortcuts>(); }

std::unique_ptr<DesktopProbe> make_desktop_probe() { return std::make_unique<X11DesktopProbe>(); }

std::unique_ptr<ProcessTable> make_process_table() { return std::make_unique<ProcfsProcessTable>(); }

std::unique_ptr<SystemSettings> make_system_settings() { return std::make_unique<XdgSystemSettings>(); }

}  // namespace qorvex
