/*
 * Passes log records to a sink that is installed once. LogFacade moves its state from not
 * installed through installing to installed, and a record reaches the sink only in the last state,
 * after a cheap level check. The free functions forward to one facade shared by the process.
 */
#include "base/log.h"

#include <thread>

namespace qorvex {

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Off: return "OFF";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  // Reached only by a value outside the enumerators.
  return "OFF";
}

bool LogFacade::install(LogSink& sink, LogLevel max_level) {
  int expected = kNotInstalled;
  if (!state_.compare_exchange_strong(expected, kInstalling, std::memory_order_acquire)) {
    while (state_.load(std::memory_order_acquire) == kInstalling) std::this_thread::yield();
    return false;
  }
  sink_ = &sink;
  max_level_.store(max_level, std::memory_order_relaxed);
  // The release pairs with the acquire in record: a thread that sees kInstalled also sees sink_,
  // which is a plain pointer. Storing the state earlier would let a record use a null sink.
  state_.store(kInstalled, std::memory_order_release);
  return true;
}

LogLevel LogFacade::max_level() const { return max_level_.load(std::memory_order_relaxed); }

void LogFacade::record(LogLevel level, std::string_view target, std::string_view message) {
  if (level == LogLevel::Off || level > max_level()) return;
  if (state_.load(std::memory_order_acquire) != kInstalled) return;
  if (sink_->enabled(level, target)) sink_->log(level, target, message);
}

LogFacade& process_log_facade() {
  static LogFacade facade;
  return facade;
}

bool install_logger(LogSink& sink, LogLevel max_level) { return process_log_facade().install(sink, max_level); }

LogLevel max_log_level() { return process_log_facade().max_level(); }

void log_record(LogLevel level, std::string_view target, std::string_view message) {
  process_log_facade().record(level, target, message);
}

}  // namespace qorvex
