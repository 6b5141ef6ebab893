// What the focus guard asks the desktop about: the window that has the input focus, the
// process that owns it, its title, and how long the user has been idle. Abstract so that
// tests hand in a scripted desktop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qorvex {

struct ActiveWindow {
  uint64_t id = 0;   // the window system's id; stays the same while the window lives
  uint32_t pid = 0;  // the process that owns the window; 0 when the window does not say
};

// An implementation may keep a connection to the window system of its own, made on first
// use: every call must come from one thread (the focus guard's). No call throws.
class DesktopProbe {
 public:
  virtual ~DesktopProbe() = default;

  // Milliseconds since the last keyboard or pointer input of the session; nothing when
  // the desktop cannot tell.
  virtual std::optional<uint64_t> idle_milliseconds() = 0;
  // The top-level window that has the focus; nothing when no window has it or the
  // desktop cannot be reached.
  virtual std::optional<ActiveWindow> active_window() = 0;
  // The window's title as the window system holds it (UTF-8, not checked); empty when it
  // has none or the window has gone.
  virtual std::string window_title(uint64_t window) = 0;
};

}  // namespace qorvex
