// An event sink that keeps what was sent, in order.
#pragma once

#include "core/dispatch/event_sink.h"

#include <mutex>
#include <utility>
#include <string>
#include <vector>

namespace qorvex::testing {

// Turns each event into one line of text, the name, the JSON payload and any target, such as
// "ready {} to main". A mutex guards the lines until take() hands them over and empties the list.
class RecordingEvents final : public EventSink {
 public:
  void emit_event(const std::string& name, const Json& payload, const std::optional<std::string>& target) override {
    std::lock_guard lock(mutex_);
    events_.push_back(name + " " + payload.dump() + (target ? " to " + *target : ""));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace qorvex::testing
