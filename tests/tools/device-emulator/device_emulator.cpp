/*
 * Plays the device's side of the line protocol on a pseudo-terminal. serve() reads blocks,
 * take_bytes() cuts them into lines, and received_line() records each one and hands it to model_,
 * whose outputs perform() turns into replies, pauses, a hang-up or a restart, all on the serving
 * thread. Tests call in from other threads, so master_ is read and changed under write_mutex_,
 * knobs_ under knobs_mutex_ and lines_ under lines_mutex_. A master_ of -1 means there is no port
 * at the moment. With the throttle on, two LineSchedule objects decide when bytes count as having
 * crossed the line.
 */
#include "device_emulator.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace qorvex::emulator {
namespace {
using Clock = LineSchedule::Clock;

void sleep_ms(milliseconds ms) {
  if (ms.count() > 0) std::this_thread::sleep_for(ms);
}

// "QORVEX:PONG:1.3.0" becomes "QORVEX:PONGX:1.3.0": the verb no longer matches.
std::string garble(const std::string& text) {
  // Text without the prefix just gets a "?" at its end. With the prefix but no second colon, the X
  // goes last: "QORVEX:UPDATE_READY" becomes "QORVEX:UPDATE_READYX".
  if (!text.starts_with("QORVEX:")) return text + "?";
  auto colon = text.find(':', 7);
  if (colon == std::string::npos) return text + "X";
  return text.substr(0, colon) + "X" + text.substr(colon);
}

}  // namespace

DeviceEmulator::DeviceEmulator(std::filesystem::path link, Knobs knobs, std::optional<std::filesystem::path> record_file)
    : link_(std::move(link)), record_file_(std::move(record_file)), knobs_(std::move(knobs)) {}

std::unique_ptr<DeviceEmulator> DeviceEmulator::start(const std::filesystem::path& link, Knobs knobs,
                                                      std::optional<std::filesystem::path> record_file,
                                                      std::string* error) {
  std::unique_ptr<DeviceEmulator> device(new DeviceEmulator(link, std::move(knobs), std::move(record_file)));
  // The terminal opens before the thread starts, so a failure leaves no thread to join, and after
  // success the link exists as soon as start() returns.
  if (!device->open_terminal(error)) return nullptr;
  device->thread_ = std::thread([d = device.get()] { d->serve(); });
  return device;
}

DeviceEmulator::~DeviceEmulator() {
  // The order matters: the serving thread polls and reads a copy of the descriptor without holding
  // the lock, so the terminal may be closed from here only after the join.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  close_terminal();
}

bool DeviceEmulator::open_terminal(std::string* error) {
  auto fail = [&](const char* step) {
    if (error) *error = std::string(step) + ": " + std::strerror(errno);
    return false;
  };
  int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail("posix_openpt");
  char name[128];
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
    ::close(fd);
    return fail("pseudo-terminal set-up");
  }
  // Raw from the start: no echo of the program's lines, no translation of line ends.
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  std::filesystem::path temp = link_;
  // The link is made under a second name and then renamed over the real one, because symlink()
  // fails on an existing path while rename() replaces it in one step. A ".new" left behind earlier
  // is removed first for the same reason.
  temp += ".new";
  ::unlink(temp.c_str());
  if (::symlink(name, temp.c_str()) != 0 || ::rename(temp.c_str(), link_.c_str()) != 0) {
    ::close(fd);
    return fail("linking the port path");
  }
  {
    std::lock_guard lock(write_mutex_);
    master_ = fd;
    // Half a line from before a restart must not be joined to the first line after it.
    pending_.clear();
  }
  online_ = true;
  return true;
}

void DeviceEmulator::close_terminal() {
  std::lock_guard lock(write_mutex_);
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
    ::unlink(link_.c_str());
  }
  online_ = false;
}

void DeviceEmulator::update(const std::function<void(Knobs&)>& change) {
  // `change` runs with the mutex held, so it must not call update() or knobs() itself: the mutex
  // is not recursive.
  std::lock_guard lock(knobs_mutex_);
  change(knobs_);
}

Knobs DeviceEmulator::knobs() const {
  std::lock_guard lock(knobs_mutex_);
  return knobs_;
}

void DeviceEmulator::inject(const std::string& bytes) { write_bytes(bytes, false); }

std::vector<std::string> DeviceEmulator::received() const {
  std::lock_guard lock(lines_mutex_);
  return lines_;
}

bool DeviceEmulator::wait_for_line(const std::function<bool(const std::string&)>& match,
                                   std::chrono::milliseconds timeout) const {
  std::unique_lock lock(lines_mutex_);
  // The search covers the whole history, so a line that came before the call satisfies it at once.
  // `match` runs under lines_mutex_ and must not call received().
  return lines_changed_.wait_for(lock, timeout, [&] {
    for (const auto& l : lines_) {
      if (match(l)) return true;
    }
    return false;
  });
}

void DeviceEmulator::serve() {
  char block[4096];
  while (!stopping_) {
    int fd;
    {
      std::lock_guard lock(write_mutex_);
      fd = master_;
    }
    if (fd < 0) {
      sleep_ms(milliseconds(10));
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    // The 20 ms limit lets the loop look at stopping_ again even when the program sends nothing.
    if (::poll(&p, 1, 20) <= 0) continue;
    if ((p.revents & POLLIN) == 0) {
      sleep_ms(milliseconds(10));  // no program on the other end yet
      continue;
    }
    // Bytes noticed during an earlier pause keep the time they were seen, so time spent replying
    // also counts as time on the line for them.
    const auto ready = input_seen_at_.value_or(Clock::now());
    input_seen_at_.reset();
    const bool throttle = knobs().throttle;
    ssize_t n = ::read(fd, block, throttle ? 64 : sizeof block);
    if (n <= 0) {
      sleep_ms(milliseconds(10));
      continue;
    }
    take_bytes(std::string_view(block, static_cast<std::size_t>(n)), throttle ? std::optional(ready) : std::nullopt);
  }
}

void DeviceEmulator::take_bytes(std::string_view bytes, std::optional<Clock::time_point> ready) {
  while (!bytes.empty()) {
    // Either line-end character closes a line and empty lines are dropped: "A\r\nB" gives the line
    // "A", then an empty one from the "\n", and leaves "B" in pending_ for the next block.
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::size_t len = end == std::string_view::npos ? bytes.size() : end + 1;
    if (ready) pause_until(to_device_.carry(len, *ready));
    acting_at_ = ready ? to_device_.end() : Clock::now();
    pending_.append(bytes.substr(0, len));
    bytes.remove_prefix(len);
    if (end == std::string_view::npos) break;
    std::string line = pending_.substr(0, pending_.size() - 1);
    pending_.clear();
    if (!line.empty()) received_line(line);
  }
}

void DeviceEmulator::pause_until(Clock::time_point deadline) {
  // Polling stops once input has been seen, since unread bytes would make ppoll() return at once
  // over and over; the rest of the time is slept away below. ppoll() is used for its nanosecond
  // timeout.
  while (!input_seen_at_) {
    const auto now = Clock::now();
    if (now >= deadline) return;
    int fd;
    {
      std::lock_guard lock(write_mutex_);
      fd = master_;
    }
    if (fd < 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
    timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    pollfd p{fd, POLLIN, 0};
    const int polled = ::ppoll(&p, 1, &wait, nullptr);
    if (polled > 0 && (p.revents & POLLIN)) input_seen_at_ = Clock::now();
    else if (polled != 0) break;  // no program on the other end, or an error: just wait
  }
  std::this_thread::sleep_until(deadline);
}

void DeviceEmulator::wait_before_reply(milliseconds pause) {
  if (pause.count() <= 0) return;
  // Pauses add up from the planned time, not from the clock: a 50 ms reply delay and a 200 ms
  // pause end 250 ms after the line was taken, however long the writes between them took.
  acting_at_ += pause;
  pause_until(acting_at_);
}

void DeviceEmulator::received_line(const std::string& line) {
  {
    std::lock_guard lock(lines_mutex_);
    lines_.push_back(line);
  }
  lines_changed_.notify_all();
  if (record_file_) {
    std::ofstream out(*record_file_, std::ios::app | std::ios::binary);
    out << line << '\n';
  }
  const Knobs k = knobs();
  // The model sees the line even when the device is silent, so an upload moves on without an
  // acknowledgement. A reboot or hang-up it asks for is then dropped along with the replies.
  auto outputs = model_.handle(line, k);
  if (k.silent) return;
  wait_before_reply(k.reply_delay);
  perform(outputs);
}

void DeviceEmulator::perform(const std::vector<Output>& outputs) {
  for (const auto& out : outputs) {
    switch (out.kind) {
      case Output::Kind::kLine: send_reply(out.text); break;
      case Output::Kind::kPause: wait_before_reply(out.pause); break;
      case Output::Kind::kHangUp: close_terminal(); return;
      case Output::Kind::kReboot:
        // A device finishes sending before it restarts; a closing pseudo-terminal would
        // throw away what the program has not read yet.
        sleep_ms(milliseconds(100));
        restart();
        return;
    }
  }
}

void DeviceEmulator::send_reply(const std::string& text) {
  // Knobs are read again for each reply, so a change made during a pause already applies to the
  // line after it.
  const Knobs k = knobs();
  std::string bytes;
  if (k.noise) bytes += "I (5123) qorvex: heap 81234\r\n" + std::string("\0~#", 3);
  bytes += k.malformed ? garble(text) : text;
  bytes += "\r\n";
  write_bytes(bytes, true);
}

void DeviceEmulator::write_bytes(const std::string& bytes, bool pace) {
  const Knobs k = knobs();
  const bool throttle = pace && k.throttle;
  // Pieces are 3 bytes when writes are split, at most 16 when throttled, and 3 when both are on.
  // Injected bytes go in one piece unless the terminal takes fewer.
  std::size_t piece = bytes.size();
  if (pace && k.split_writes) piece = 3;
  if (throttle) piece = std::min<std::size_t>(piece, 16);
  // On a throttled line each piece reaches the program once its last byte has crossed.
  // A reply goes out from the moment the device acts, so the thread's own wake-ups do not
  // slow the line.
  const auto handed = acting_at_;
  std::size_t scheduled = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t len = std::min(piece, bytes.size() - done);
    // Only bytes not yet scheduled are charged to the line. If a 16-byte piece is written only up
    // to byte 10, the next one reaches byte 26 and pays for 10 more, not 16.
    if (throttle && done + len > scheduled) {
      pause_until(from_device_.carry(done + len - scheduled, handed));
      scheduled = done + len;
    }
    {
      std::lock_guard lock(write_mutex_);
      if (master_ < 0) return;
      ssize_t n = ::write(master_, bytes.data() + done, len);
      if (n < 0) {
        // EAGAIN means that the terminal's buffer is full, so the same bytes are tried again after
        // a short sleep; other errors give up the rest.
        if (errno != EAGAIN && errno != EINTR) return;
        n = 0;
      }
      done += static_cast<std::size_t>(n);
    }
    if (done == bytes.size()) break;
    if (throttle) {
      if (done < scheduled) sleep_ms(milliseconds(1));  // the program is not reading
      continue;
    }
    if (pace && k.split_writes) sleep_ms(milliseconds(2));
    else sleep_ms(milliseconds(1));
  }
}

void DeviceEmulator::restart() {
  close_terminal();
  input_seen_at_.reset();
  Knobs k = knobs();
  sleep_ms(k.reboot_time);
  {
    std::lock_guard lock(knobs_mutex_);
    // The model works on knobs_ itself, not on the copy taken above, so changes that tests make
    // during reboot_time are kept.
    model_.restarted(knobs_);
    k = knobs_;
  }
  // The count goes up before the port is back, and also when it stays away, so a test that needs
  // the port must look at online() as well.
  restarts_++;
  if (k.reboot == RebootOutcome::kNeverReturns || stopping_) return;
  std::string error;
  open_terminal(&error);
}

}  // namespace qorvex::emulator
