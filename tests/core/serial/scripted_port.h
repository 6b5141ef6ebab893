// A serial port whose device is a script, and a clock that moves only when the link
// waits: time-outs of seconds run in microseconds, and a reply can arrive "late".
#pragma once

#include "core/serial/link_clock.h"
#include "core/serial/serial_manager.h"
#include "platform/serial_port.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qorvex::testing {

class FakeClock : public LinkClock {
 public:
  std::chrono::steady_clock::time_point now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep(std::chrono::milliseconds pause) override { advance(pause); }
  void advance(std::chrono::steady_clock::duration d) {
    std::lock_guard lock(mutex_);
    now_ += d;
  }
  std::chrono::milliseconds elapsed() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
  }

 private:
  std::mutex mutex_;
  const std::chrono::steady_clock::time_point start_{std::chrono::hours(1)};
  std::chrono::steady_clock::time_point now_ = start_;
};

// The test's clock, which tells `manager` to stop its transfers once `after` has passed, as
// the quitting program does from another thread.
class StopAfter : public LinkClock {
 public:
  StopAfter(FakeClock& clock, std::chrono::milliseconds after) : clock_(clock), at_(clock.now() + after) {}
  std::chrono::steady_clock::time_point now() override {
    const auto now = clock_.now();
    if (manager && now >= at_) manager->stop_transfers();
    return now;
  }
  void sleep(std::chrono::milliseconds pause) override { clock_.sleep(pause); }
  SerialManager* manager = nullptr;

 private:
  FakeClock& clock_;
  std::chrono::steady_clock::time_point at_;
};

// What the device on the scripted port does. Shared between the test and the port, so
// the test keeps it after the manager took the port.
struct DeviceScript {
  using Answer = std::function<std::vector<std::string>(const std::string& line)>;

  explicit DeviceScript(FakeClock& clock) : clock(clock) {}

  // Bytes the device sends `after` from now.
  void send(std::string bytes, std::chrono::milliseconds after = {}) {
    std::lock_guard lock(mutex);
    incoming.push_back({clock.now() + after, std::move(bytes)});
  }
  std::string written_text() {
    std::lock_guard lock(mutex);
    return written;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex);
    return sent_lines;
  }

  FakeClock& clock;
  std::mutex mutex;
  Answer answer;                             // the answers (each a line without its end) to a sent line
  std::chrono::milliseconds answer_delay{};  // how long the device takes to answer
  struct Pending {
    std::chrono::steady_clock::time_point at;
    std::string bytes;
  };
  std::deque<Pending> incoming;
  std::string written;
  std::vector<std::string> writes;  // what each accepted write call carried
  std::string unfinished;
  std::vector<std::string> sent_lines;
  std::optional<std::string> read_error;     // every read fails with this text
  std::deque<PortIoResult> write_results;    // what the next writes report instead of taking all
  std::optional<std::size_t> stall_after;    // the port takes this many bytes, then none at all
  int discards = 0;
  bool closed = false;
};

class ScriptedPort final : public SerialPortIo {
 public:
  explicit ScriptedPort(std::shared_ptr<DeviceScript> script) : script_(std::move(script)) {}
  ~ScriptedPort() override {
    std::lock_guard lock(script_->mutex);
    script_->closed = true;
  }

  PortIoResult read(char* into, std::size_t capacity, std::chrono::milliseconds wait) override {
    auto& s = *script_;
    std::unique_lock lock(s.mutex);
    if (s.read_error) return {PortIoStatus::kFailed, 0, *s.read_error};
    const auto now = s.clock.now();
    if (s.incoming.empty() || s.incoming.front().at > now) {
      auto until = s.incoming.empty() ? now + wait : std::min(now + wait, s.incoming.front().at);
      lock.unlock();
      s.clock.advance(until - now);
      return {PortIoStatus::kOk, 0, {}};
    }
    auto& front = s.incoming.front();
    std::size_t n = std::min(capacity, front.bytes.size());
    std::copy_n(front.bytes.data(), n, into);
    front.bytes.erase(0, n);
    if (front.bytes.empty()) s.incoming.pop_front();
    return {PortIoStatus::kOk, n, {}};
  }

  PortIoResult write(std::string_view bytes) override {
    auto& s = *script_;
    std::lock_guard lock(s.mutex);
    std::size_t taken = bytes.size();
    if (s.stall_after) {
      std::size_t room = *s.stall_after > s.written.size() ? *s.stall_after - s.written.size() : 0;
      if (room == 0) return {PortIoStatus::kWouldBlock, 0, {}};
      taken = std::min(taken, room);
    } else if (!s.write_results.empty()) {
      PortIoResult r = s.write_results.front();
      s.write_results.pop_front();
      if (r.status != PortIoStatus::kOk || r.count > bytes.size()) return r;
      taken = r.count;
    }
    s.written.append(bytes.substr(0, taken));
    s.writes.emplace_back(bytes.substr(0, taken));
    s.unfinished.append(bytes.substr(0, taken));
    std::size_t end;
    while ((end = s.unfinished.find('\n')) != std::string::npos) {
      std::string line = s.unfinished.substr(0, end);
      s.unfinished.erase(0, end + 1);
      s.sent_lines.push_back(line);
      if (s.answer) {
        for (auto& reply : s.answer(line)) s.incoming.push_back({s.clock.now() + s.answer_delay, reply + "\r\n"});
      }
    }
    return {PortIoStatus::kOk, taken, {}};
  }

  Status discard_input() override {
    std::lock_guard lock(script_->mutex);
    script_->discards++;
    // Input the device already sent is thrown away; what it sends later is not.
    const auto now = script_->clock.now();
    std::erase_if(script_->incoming, [&](const DeviceScript::Pending& p) { return p.at <= now; });
    return ok_status();
  }

 private:
  std::shared_ptr<DeviceScript> script_;
};

// Opens scripted ports, or fails the way it is told to.
class ScriptedOpener final : public SerialPortOpener {
 public:
  explicit ScriptedOpener(FakeClock& clock) : clock_(clock) {}

  PortOpenResult open(const std::string& path) override {
    opened_paths.push_back(path);
    if (failure) {
      PortOpenResult r;
      r.failure = *failure;
      r.error = failure_text;
      return r;
    }
    script = std::make_shared<DeviceScript>(clock_);
    script->answer = answer;
    PortOpenResult r;
    r.port = std::make_unique<ScriptedPort>(script);
    return r;
  }

  std::optional<PortOpenFailure> failure;
  std::string failure_text;
  DeviceScript::Answer answer;           // given to every port opened from now on
  std::shared_ptr<DeviceScript> script;  // the device behind the last port opened
  std::vector<std::string> opened_paths;

 private:
  FakeClock& clock_;
};

// A device that answers the identify handshake.
inline std::vector<std::string> answers_ping(const std::string& line) {
  if (line == "QORVEX:PING") return {"QORVEX:PONG:1.3.0"};
  return {};
}

}  // namespace qorvex::testing
