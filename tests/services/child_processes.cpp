/*
 * Runs the dispatch program and the device emulator as real child processes and lets tests talk to
 * them through pipes. spawn_child sets up the pipes and environment, LineReader cuts the output
 * into lines with a time limit, and reap makes sure that a child ends. DispatchProcess sends one
 * JSON request per line and reads until the answer, setting aside events that arrive before it.
 * EmulatorProcess waits for a ready line, and later reads what the device received from a record
 * file.
 */
#include "child_processes.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qorvex::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kDispatchProgram[] = QORVEX_BINARY_DIR "/tests/qorvex-dispatch";
constexpr char kEmulatorProgram[] = QORVEX_BINARY_DIR "/tests/tools/device-emulator/qorvex-device-emulator";

// Copies this process's environment with the changes applied. A name in `changes` drops the
// inherited entry, and an empty value adds nothing back, so {"HOME", ""} removes HOME.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (!changes.contains(entry.substr(0, entry.find('=')))) out.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) out.push_back(name + "=" + value);
  }
  return out;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged. The closing null is
// how posix_spawn finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Waits for the child to end, and ends it when it takes longer than `limit`.
void reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // waitpid gives 0 while the child is still running. Its pid or an error ends the loop, so a
  // child that was already collected does not cause a wait.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(5ms);
  }
}

std::string show_answer(const Json& line) {
  if (line.contains("ok")) return "ok " + line["ok"].dump();
  if (line.contains("error") && line["error"].is_string()) return "error " + line["error"].get<std::string>();
  return "unexpected " + line.dump();
}

}  // namespace

// Starts a program with its input and output on pipes and its error output added to a file. On
// failure the pipe ends opened so far are closed and the Child comes back without a pid, which
// callers check for.
Child spawn_child(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const fs::path& stderr_file) {
  Child child;
  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of other children. A sibling holding a copy of the write
  // end would stop this child from ever seeing the end of its input. The copies made by dup2 for
  // descriptors 0 and 1 do stay open.
  if (::pipe2(in, O_CLOEXEC) != 0) return child;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return child;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::vector<std::string> argv_texts = {program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  // Kept in a named variable because the pointers made from it must stay valid until posix_spawn
  // returns.
  std::vector<std::string> env_texts = environment_with(env);
  auto argv = pointers(argv_texts);
  auto envp = pointers(env_texts);
  pid_t pid = 0;
  const bool spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
  // The parent then closes its copies of the child's ends. If it kept the write end of the output
  // pipe, reading would not reach the end when the child exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (!spawned) {
    ::close(in[1]);
    ::close(out[0]);
    return child;
  }
  child.pid = pid;
  child.to_child = in[1];
  child.from_child = out[0];
  return child;
}

// Returns the next line without its newline, and serves lines already buffered before it looks at
// the clock. Timeout, end of output and read errors all give nullopt; an unfinished line then
// stays in the buffer.
std::optional<std::string> LineReader::next(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    // Worked out anew on each round, so the limit covers the whole line. A child that sends single
    // bytes cannot stretch it.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || fd_ < 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char block[65536];
    const ssize_t n = ::read(fd_, block, sizeof block);
    if (n <= 0) return std::nullopt;
    buffer_.append(block, static_cast<std::size_t>(n));
  }
}

DispatchProcess::DispatchProcess(const fs::path& home, std::map<std::string, std::string> env,
                                 std::vector<std::string> args)
    : home_(home) {
  fs::create_directories(home);
  // emplace keeps an entry that is already there, so a test's own HOME or XDG folder wins over
  // these defaults.
  env.emplace("HOME", home.string());
  env.emplace("XDG_CONFIG_HOME", (home / ".config").string());
  env.emplace("XDG_DATA_HOME", (home / ".local/share").string());
  child_ = spawn_child(kDispatchProgram, args, env, home / "dispatch-stderr.txt");
  reader_ = LineReader(child_.from_child);
}

DispatchProcess::~DispatchProcess() {
  if (child_.pid <= 0) return;
  ::close(child_.to_child);  // the end of its input ends the program
  // Ten seconds to finish, then it is killed. The output pipe is closed only afterwards, so that
  // the program can still write while it shuts down.
  reap(child_.pid, 10s);
  ::close(child_.from_child);
}

// Returns the answer as text: "ok " with the JSON value, "error " with the message, or a phrase
// saying that no usable answer came. Events read on the way are stored for take_events().
std::string DispatchProcess::call(const std::string& cmd, const Json& args, std::chrono::milliseconds limit) {
  if (child_.pid <= 0) return "no program";
  const std::string request = Json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
  std::size_t sent = 0;
  // A write to a pipe may take only part of a long request, so it goes on from where the last one
  // stopped.
  while (sent < request.size()) {
    const ssize_t n = ::write(child_.to_child, request.data() + sent, request.size() - sent);
    if (n <= 0) return "no program";
    sent += static_cast<std::size_t>(n);
  }
  for (;;) {
    // The limit applies to each line, so every event that arrives starts the wait again.
    auto line = reader_.next(limit);
    if (!line) return "no answer";
    // Parsing without exceptions: bad JSON gives a discarded value, which is reported with the
    // line itself.
    Json parsed = Json::parse(*line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return "unexpected " + *line;
    if (!parsed.contains("event")) return show_answer(parsed);
    const Json& target = parsed["target"];
    // Stored as name, payload and receiver, for example: changed {"id":1} to all. A target that is
    // not a string counts as "all".
    events_.push_back(parsed["event"].get<std::string>() + " " + parsed["payload"].dump() + " to " +
                      (target.is_string() ? target.get<std::string>() : std::string("all")));
  }
}

// For calls that have to succeed. Another answer marks the test as failed but does not stop it,
// and the caller gets a JSON null.
Json DispatchProcess::ok(const std::string& cmd, const Json& args) {
  const std::string answer = call(cmd, args);
  if (!answer.starts_with("ok ")) {
    ADD_FAILURE() << cmd << " " << args.dump() << " answered " << answer;
    return Json(nullptr);
  }
  return Json::parse(answer.substr(3));
}

// Leaves the stored list empty, so an event is handed out once.
std::vector<std::string> DispatchProcess::take_events() { return std::exchange(events_, {}); }

// Matches the default XDG_DATA_HOME set in the constructor, not one that a test passes in itself.
fs::path DispatchProcess::local_data() const { return home_ / ".local/share" / build::kIdentifier; }

EmulatorProcess::EmulatorProcess(const fs::path& dir, std::vector<std::string> knobs) : dir_(dir) {
  fs::create_directories(dir);
  std::vector<std::string> args = {"--link", link(), "--record", (dir / "lines.txt").string(), "--ports-file",
                                   ports_file()};
  args.insert(args.end(), knobs.begin(), knobs.end());
  child_ = spawn_child(kEmulatorProgram, args, {}, dir / "emulator-stderr.txt");
  if (child_.pid <= 0) return;
  ::close(child_.to_child);
  child_.to_child = -1;
  LineReader banner(child_.from_child);
  // Ready only if the first line is exactly READY and the link path, within ten seconds. No line
  // at all compares as unequal, so ready_ becomes false.
  ready_ = banner.next(10s) == "READY " + link();
}

// Reads the record from the start on each call. Only the newline is removed, so a carriage return
// sent to the device stays in the line.
std::vector<std::string> EmulatorProcess::received() const {
  std::vector<std::string> lines;
  std::ifstream in(dir_ / "lines.txt", std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Looks for a whole line equal to `line`, and lines recorded before the call count as well. The
// record is checked before the clock, so even a limit of zero gets one look.
bool EmulatorProcess::wait_for_line(const std::string& line, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const auto& l : received()) {
      if (l == line) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// A stopped process keeps its files open, so to the other side the device is silent and not
// unplugged.
void EmulatorProcess::freeze() {
  if (child_.pid > 0) ::kill(child_.pid, SIGSTOP);
}

void EmulatorProcess::thaw() {
  if (child_.pid > 0) ::kill(child_.pid, SIGCONT);
}

// A stopped process does not act on SIGTERM until it continues, so SIGCONT goes first in case it
// was frozen. Clearing child_ at the end makes a second call do nothing.
void EmulatorProcess::stop() {
  if (child_.pid <= 0) return;
  ::kill(child_.pid, SIGCONT);
  ::kill(child_.pid, SIGTERM);
  reap(child_.pid, 10s);
  ::close(child_.from_child);
  child_ = Child{};
}

std::vector<std::string> chunk_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.starts_with("QORVEX:OTA_CHUNK:")) out.push_back(l);
  }
  return out;
}

}  // namespace qorvex::testing
