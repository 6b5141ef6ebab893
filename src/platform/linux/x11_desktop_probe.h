// The focus guard's view of an X11 desktop: the active window as the window manager
// announces it (EWMH: _NET_ACTIVE_WINDOW on the root window, _NET_WM_PID and _NET_WM_NAME
// on the window, or failing that WM_NAME), and the idle time from the MIT-SCREEN-SAVER
// extension.
#pragma once

#include "platform/desktop_probe.h"

#include <string>

namespace qorvex {

// Keeps a connection of its own, opened on first use (and again after it broke), so every
// call must come from one thread. Errors of that connection (a window that vanished
// between two requests) are answers, never the end of the process. Without a window
// manager that announces the active window there is no active window.
class X11DesktopProbe final : public DesktopProbe {
 public:
  // `display_name` empty: $DISPLAY.
  explicit X11DesktopProbe(std::string display_name = {});
  ~X11DesktopProbe() override;
  X11DesktopProbe(const X11DesktopProbe&) = delete;
  X11DesktopProbe& operator=(const X11DesktopProbe&) = delete;

  std::optional<uint64_t> idle_milliseconds() override;
  std::optional<ActiveWindow> active_window() override;
  std::string window_title(uint64_t window) override;

 private:
  struct Connection;
  Connection* connection();

  std::string display_name_;
  Connection* connection_ = nullptr;
  bool open_failure_logged_ = false;
};

}  // namespace qorvex
