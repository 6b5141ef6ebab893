// The test program's log sink: records of the process facade, kept for assertions.
#pragma once

#include "base/log.h"

#include <mutex>
#include <utility>
#include <string>
#include <vector>

namespace qorvex::testing {

class CapturedLog final : public LogSink {
 public:
  // The one sink of this test program, installed on first use.
  static CapturedLog& installed() {
    static CapturedLog log;
    static const bool done = install_logger(log, LogLevel::Info);
    (void)done;
    return log;
  }

  bool enabled(LogLevel, std::string_view) const override { return true; }
  void log(LogLevel level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(log_level_name(level)) + " " + std::string(target) + " " + std::string(message));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace qorvex::testing
