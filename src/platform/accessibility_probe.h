// The desktop's accessibility service, as the focus guard uses it: find a browser window's
// accessible tree, its address bar and the names of its buttons, then read the address bar
// again and again. Abstract so that tests hand in scripted windows.
//
// Every object here is used by one thread only, the one that called connect(); objects
// handed out belong to the caller and may outlive nothing but the probe. Each call into
// the service is bounded in time by the implementation; no call throws.
#pragma once

#include "platform/desktop_probe.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

// A text field found in a window, kept so that its current text can be read cheaply.
class AccessibleTextField {
 public:
  virtual ~AccessibleTextField() = default;
  // The field's current text (UTF-8, not checked); nothing when it cannot be read, for
  // instance because the field or its window has gone.
  virtual std::optional<std::string> current_text() = 0;
};

// The accessible tree of one top-level window.
class AccessibleWindow {
 public:
  virtual ~AccessibleWindow() = default;
  // The first text field of the window's own controls (page content is not searched):
  // the browser's address bar. Null when there is none or the search failed.
  virtual std::unique_ptr<AccessibleTextField> find_address_bar() = 0;
  // The names of the window's first `limit` buttons, in tree order; buttons whose name
  // cannot be read are left out.
  virtual std::vector<std::string> button_names(std::size_t limit) = 0;
};

class AccessibilityProbe {
 public:
  virtual ~AccessibilityProbe() = default;
  // Reaches the service. Called once, before anything else, on the thread that makes every
  // later call; false when the desktop has no accessibility service.
  virtual bool connect() = 0;
  // The accessible tree of `window`, whose title is `title`; null when the window's
  // program does not show one.
  virtual std::unique_ptr<AccessibleWindow> window(const ActiveWindow& window, std::string_view title) = 0;
};

}  // namespace qorvex
