// The accessibility service of a Linux desktop (AT-SPI2 over D-Bus) behind the focus
// guard's accessibility interface. The session bus names the accessibility bus
// (org.a11y.Bus GetAddress); its registry lists the programs that expose their windows.
// A window is found through the program whose process owns it; its address bar is the
// first text field of the browser's own controls, outside page content.
#pragma once

#include "platform/accessibility_probe.h"

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

namespace qorvex::shell {

// Each call on the bus waits at most this long; a search through a window's tree (for
// its address bar, or for its buttons) is bounded by the same time as a whole.
inline constexpr std::chrono::milliseconds kAtspiCallLimit{900};

class AtspiAccessibilityProbe final : public AccessibilityProbe {
 public:
  // `session_bus_address` empty: the user's session bus.
  explicit AtspiAccessibilityProbe(QString session_bus_address = {});
  ~AtspiAccessibilityProbe() override;
  AtspiAccessibilityProbe(const AtspiAccessibilityProbe&) = delete;
  AtspiAccessibilityProbe& operator=(const AtspiAccessibilityProbe&) = delete;

  // False when the session bus has no accessibility bus to name, or it cannot be reached.
  bool connect() override;
  // The frame of the window's process that is active, else the one named `title`, else
  // its only frame with a name, else its only frame. Null without a process id, or when the process shows no frame on the
  // accessibility bus (browsers expose their controls only while the desktop's
  // accessibility support is switched on).
  std::unique_ptr<AccessibleWindow> window(const ActiveWindow& window, std::string_view title) override;

 private:
  QString session_address_;
  QString connection_name_;
  std::optional<QDBusConnection> bus_;
  QHash<QString, uint32_t> pids_;  // the process behind each program's bus name
};

}  // namespace qorvex::shell
