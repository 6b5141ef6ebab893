// System-wide key combinations ("Ctrl+Alt+N", "Ctrl+Shift+Space", "Alt+Shift+N",
// "Super+Alt+N"). A combination that another program holds is reported as busy.
#pragma once

#include "base/result.h"

#include <functional>
#include <string>

namespace qorvex {

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;

  // Registers `shortcut`; `on_pressed` runs (on a thread of the implementation) each time
  // it is pressed. Errors: "SHORTCUT_INVALID: ...", "SHORTCUT_BUSY: ...",
  // "SHORTCUT_UNAVAILABLE: ..." (no display to grab keys on).
  virtual Status register_shortcut(const std::string& shortcut, std::function<void()> on_pressed) = 0;
  virtual Status unregister_shortcut(const std::string& shortcut) = 0;
  virtual bool is_registered(const std::string& shortcut) const = 0;
  virtual void unregister_all() = 0;
};

// A parsed combination: modifier names and the key, as written ("Ctrl", "Alt", "Shift",
// "Super"; "N", "Space", "F5", ...).
struct ShortcutKeys {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;
};

Result<ShortcutKeys> parse_shortcut(const std::string& text);

}  // namespace qorvex
