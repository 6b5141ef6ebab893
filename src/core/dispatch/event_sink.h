// Where native code sends events for the pages ("serial://ota-progress", ...). The shell
// implements it; tests record what was sent. May be called from any thread.
#pragma once

#include "base/result.h"

#include <optional>
#include <string>

namespace qorvex {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends `name` with `payload` to the windows labelled `target`, or to every window.
  virtual void emit_event(const std::string& name, const Json& payload,
                          const std::optional<std::string>& target = std::nullopt) = 0;
};

}  // namespace qorvex
