// A Qorvex device on a pseudo-terminal: the program opens `port_path()` like a USB serial
// port and talks the line protocol with it. One thread serves the line; tests change the
// knobs while it runs and read back every line the device received.
#pragma once

#include "device_model.h"
#include "emulator_knobs.h"
#include "line_schedule.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qorvex::emulator {

class DeviceEmulator {
 public:
  // Creates the pseudo-terminal, points `link` at it (replacing what is there) and starts
  // serving. `record_file`, when given, gets every received line appended as it arrives.
  // Fails (returns null) when no pseudo-terminal can be made; `error` says why.
  static std::unique_ptr<DeviceEmulator> start(const std::filesystem::path& link, Knobs knobs,
                                               std::optional<std::filesystem::path> record_file, std::string* error);
  ~DeviceEmulator();
  DeviceEmulator(const DeviceEmulator&) = delete;
  DeviceEmulator& operator=(const DeviceEmulator&) = delete;

  // The stable path to open; it survives restarts that come back.
  const std::filesystem::path& port_path() const { return link_; }

  // Changes knobs while the device runs.
  void update(const std::function<void(Knobs&)>& change);
  Knobs knobs() const;

  // Sends bytes as they are, as if the device printed them unasked.
  void inject(const std::string& bytes);

  // Every line received so far, without line ends.
  std::vector<std::string> received() const;
  // Waits until a received line satisfies `match`; false after `timeout`.
  bool wait_for_line(const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout) const;
  // How many times the device has restarted.
  int restarts() const { return restarts_.load(); }
  // Whether the port currently exists (false while restarting or after it went away).
  bool online() const { return online_.load(); }

 private:
  DeviceEmulator(std::filesystem::path link, Knobs knobs, std::optional<std::filesystem::path> record_file);
  bool open_terminal(std::string* error);
  void close_terminal();
  void serve();
  // Takes bytes read from the program; when `ready` is given (a throttled line), each line
  // is acted on only once its last byte has crossed the line.
  void take_bytes(std::string_view bytes, std::optional<LineSchedule::Clock::time_point> ready);
  // Sleeps until `deadline` on the serving thread, noting when the program's next bytes
  // show up meanwhile: they start on the line no earlier than that.
  void pause_until(LineSchedule::Clock::time_point deadline);
  // A pause of the device before it goes on replying, counted from when it acts.
  void wait_before_reply(milliseconds pause);
  void received_line(const std::string& line);
  void perform(const std::vector<Output>& outputs);
  void send_reply(const std::string& text);
  void write_bytes(const std::string& bytes, bool pace);
  void restart();

  std::filesystem::path link_;
  std::optional<std::filesystem::path> record_file_;
  mutable std::mutex knobs_mutex_;
  Knobs knobs_;
  DeviceModel model_;
  std::mutex write_mutex_;
  int master_ = -1;
  std::string pending_;  // bytes of an unfinished line
  // Used by the serving thread only.
  LineSchedule to_device_{kLineBytesPerSecond};
  LineSchedule from_device_{kLineBytesPerSecond};
  std::optional<LineSchedule::Clock::time_point> input_seen_at_;
  LineSchedule::Clock::time_point acting_at_;  // when the device took the line it answers
  mutable std::mutex lines_mutex_;
  mutable std::condition_variable lines_changed_;
  std::vector<std::string> lines_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> online_{false};
  std::atomic<int> restarts_{0};
  std::thread thread_;
};

}  // namespace qorvex::emulator
