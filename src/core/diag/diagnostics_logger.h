// The sink that writes the program's own log records into the diagnostics log.
#pragma once

#include "core/diag/diagnostics_log.h"
#include "base/log.h"

namespace qorvex {

// Keeps records of level Info and above whose target begins with "qorvex" (the program's
// own targets such as "qorvex_lib::serial"; libraries log under other targets), written
// with source "native" as "<LEVEL> <message>".
class DiagnosticsLogger final : public LogSink {
 public:
  explicit DiagnosticsLogger(DiagnosticsLog& log);

  bool enabled(LogLevel level, std::string_view target) const override;
  void log(LogLevel level, std::string_view target, std::string_view message) override;

 private:
  DiagnosticsLog& log_;
};

// Installs a DiagnosticsLogger over process_diagnostics_log() with the maximum level
// Info. Returns false, changing nothing, when a logger was installed before.
bool install_diagnostics_logger();

}  // namespace qorvex
