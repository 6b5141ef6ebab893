// The two programs the device-link integration tests drive: qorvex-dispatch (the
// program's dispatcher and state without windows, fed one JSON request per line) and the
// device emulator on a pseudo-terminal, each a child process of the test.
#pragma once

#include "base/result.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qorvex::testing {

// Starts `program` with `args`, the test's environment changed by `env` (an empty value
// unsets the variable), standard input and output on pipes and standard error into
// `stderr_file`. The pid is 0 when the program could not be started.
struct Child {
  pid_t pid = 0;
  int to_child = -1;    // its standard input
  int from_child = -1;  // its standard output
};
Child spawn_child(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::filesystem::path& stderr_file);

// Reads whole lines from a child's standard output.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line without its end; nothing when the output ends or `limit` passes first.
  std::optional<std::string> next(std::chrono::milliseconds limit);

 private:
  int fd_;
  std::string buffer_;
};

// qorvex-dispatch with its data folders below `home`. The answer of each request comes
// back in order; the events printed before it are kept for `take_events`.
class DispatchProcess {
 public:
  DispatchProcess(const std::filesystem::path& home, std::map<std::string, std::string> env = {},
                  std::vector<std::string> args = {});
  ~DispatchProcess();
  DispatchProcess(const DispatchProcess&) = delete;
  DispatchProcess& operator=(const DispatchProcess&) = delete;

  bool running() const { return child_.pid > 0; }
  // "ok <result as JSON>" or "error <text>"; "no answer" when none came in `limit`.
  std::string call(const std::string& cmd, const Json& args = Json::object(),
                   std::chrono::milliseconds limit = std::chrono::seconds(150));
  // The result of a call that must succeed, or null after recording a test failure.
  Json ok(const std::string& cmd, const Json& args = Json::object());
  // Events since the last take, as "<name> <payload> to <target|all>".
  std::vector<std::string> take_events();

  // The program's local data folder: $XDG_DATA_HOME/<identifier>.
  std::filesystem::path local_data() const;

 private:
  std::filesystem::path home_;
  Child child_;
  LineReader reader_{-1};
  std::vector<std::string> events_;
};

// The device emulator program with `--link <dir>/dev`, `--record <dir>/lines.txt` and
// `--ports-file <dir>/ports.json`, plus `knobs` (README of the emulator).
class EmulatorProcess {
 public:
  EmulatorProcess(const std::filesystem::path& dir, std::vector<std::string> knobs = {});
  ~EmulatorProcess() { stop(); }
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  bool ready() const { return ready_; }
  std::string link() const { return (dir_ / "dev").string(); }
  std::string ports_file() const { return (dir_ / "ports.json").string(); }
  // Every line the device received so far.
  std::vector<std::string> received() const;
  // Waits until a received line equals `line`.
  bool wait_for_line(const std::string& line, std::chrono::milliseconds limit) const;
  // The device stops reading and answering (SIGSTOP), and goes on (SIGCONT).
  void freeze();
  void thaw();
  // The device leaves the bus: the program ends and its pseudo-terminal closes.
  void stop();

 private:
  std::filesystem::path dir_;
  Child child_;
  bool ready_ = false;
};

// The chunk lines among `lines`.
std::vector<std::string> chunk_lines(const std::vector<std::string>& lines);

}  // namespace qorvex::testing
