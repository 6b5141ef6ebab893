/*
 * Filters log records by level and target, and passes the accepted ones to a DiagnosticsLog with
 * the level's name in front.
 */
#include "core/diag/diagnostics_logger.h"

#include <string>

namespace qorvex {

DiagnosticsLogger::DiagnosticsLogger(DiagnosticsLog& log) : log_(log) {}

bool DiagnosticsLogger::enabled(LogLevel level, std::string_view target) const {
  const bool severe_enough = level == LogLevel::Error || level == LogLevel::Warn || level == LogLevel::Info;
  return severe_enough && target.starts_with("qorvex");
}

void DiagnosticsLogger::log(LogLevel level, std::string_view target, std::string_view message) {
  if (!enabled(level, target)) return;
  std::string text(log_level_name(level));
  text += ' ';
  text += message;
  log_.append_line("native", text);
}

bool install_diagnostics_logger() {
  // Static, because the installed sink is used after this call returns; it holds a reference to
  // the process log.
  static DiagnosticsLogger logger(process_diagnostics_log());
  return install_logger(logger, LogLevel::Info);
}

}  // namespace qorvex
