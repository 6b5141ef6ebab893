// The logging facade through which native modules emit records. Records carry a level
// and a target ("qorvex_lib::serial"); the one installed sink decides what it keeps.
// Until a sink is installed the maximum level is Off and every record is dropped.
#pragma once

#include <atomic>
#include <string_view>

namespace qorvex {

// Lower values are more severe; a record passes when its level is at most the maximum.
enum class LogLevel { Off = 0, Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE" ("OFF" for Off).
std::string_view log_level_name(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Whether a record of this level and target would be kept. Called from any thread.
  virtual bool enabled(LogLevel level, std::string_view target) const = 0;
  // Keeps one record (the sink tests `enabled` itself). Called from any thread.
  virtual void log(LogLevel level, std::string_view target, std::string_view message) = 0;
  virtual void flush() {}
};

// Where records go: one sink and a maximum level, installed once. The process has one
// (used by the free functions below); a test builds its own.
class LogFacade {
 public:
  LogFacade() = default;
  LogFacade(const LogFacade&) = delete;
  LogFacade& operator=(const LogFacade&) = delete;

  // Installs `sink` with `max_level`. Only the first install takes effect; a later (or
  // concurrent) one waits for the first to finish and returns false, changing nothing.
  // `sink` must outlive the facade.
  bool install(LogSink& sink, LogLevel max_level);
  // Off until a sink is installed.
  LogLevel max_level() const;
  // Hands one record to the sink when the maximum level admits it. Never fails.
  void record(LogLevel level, std::string_view target, std::string_view message);

 private:
  enum State : int { kNotInstalled, kInstalling, kInstalled };
  std::atomic<int> state_{kNotInstalled};
  std::atomic<LogLevel> max_level_{LogLevel::Off};
  LogSink* sink_ = nullptr;  // written once, before state_ becomes kInstalled
};

LogFacade& process_log_facade();

// The process facade's operations, for the program's modules.
bool install_logger(LogSink& sink, LogLevel max_level);
LogLevel max_log_level();
void log_record(LogLevel level, std::string_view target, std::string_view message);

}  // namespace qorvex
