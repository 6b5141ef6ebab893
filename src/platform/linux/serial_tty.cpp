#include "platform/linux/serial_tty.h"

#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qorvex {
namespace {

PortIoResult failed(int errnum) { return {PortIoStatus::kFailed, 0, os_error_text(errnum)}; }

PortIoResult from_errno(int errnum) {
  if (errnum == EINTR) return {PortIoStatus::kInterrupted, 0, {}};
  if (errnum == EAGAIN || errnum == EWOULDBLOCK) return {PortIoStatus::kWouldBlock, 0, {}};
  if (errnum == ETIMEDOUT) return {PortIoStatus::kTimedOut, 0, {}};
  return failed(errnum);
}

class TtySerialPort final : public SerialPortIo {
 public:
  explicit TtySerialPort(int fd) : fd_(fd) {}
  ~TtySerialPort() override { ::close(fd_); }
  TtySerialPort(const TtySerialPort&) = delete;
  TtySerialPort& operator=(const TtySerialPort&) = delete;

  PortIoResult read(char* into, std::size_t capacity, std::chrono::milliseconds wait) override {
    pollfd p{fd_, POLLIN, 0};
    const long ms = std::min<long long>(wait.count() < 0 ? 0 : wait.count(), INT_MAX);
    int ready = ::poll(&p, 1, static_cast<int>(ms));
    if (ready < 0) return from_errno(errno);
    if (ready == 0) return {PortIoStatus::kOk, 0, {}};
    if ((p.revents & POLLNVAL) != 0) return failed(EBADF);
    // POLLHUP and POLLERR fall through to the read, which then reports what happened:
    // pending bytes first, then EIO or the end of the file.
    ssize_t n = ::read(fd_, into, capacity);
    if (n < 0) return from_errno(errno);
    if (n == 0) return {PortIoStatus::kFailed, 0, "the device hung up (end of file)"};
    return {PortIoStatus::kOk, static_cast<std::size_t>(n), {}};
  }

  PortIoResult write(std::string_view bytes) override {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) return from_errno(errno);
    return {PortIoStatus::kOk, static_cast<std::size_t>(n), {}};
  }

  Status discard_input() override {
    if (::tcflush(fd_, TCIFLUSH) != 0) return Error{os_error_text(errno)};
    return ok_status();
  }

 private:
  int fd_;
};

PortOpenResult open_failure(PortOpenFailure kind, int errnum) {
  PortOpenResult result;
  result.failure = kind;
  result.error = os_error_text(errnum);
  return result;
}

PortOpenResult not_a_serial_device(const std::string& what) {
  PortOpenResult result;
  result.failure = PortOpenFailure::kOther;
  result.error = "not a serial device (" + what + ")";
  return result;
}

// What a path names, in the words of the refusal.
std::string kind_of_file(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "not a character device";
}

PortOpenResult classify_open_errno(int errnum) {
  switch (errnum) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      return open_failure(PortOpenFailure::kNotFound, errnum);
    case EBUSY:
      return open_failure(PortOpenFailure::kBusy, errnum);
    default:
      return open_failure(PortOpenFailure::kOther, errnum);
  }
}

// Raw 115200 8N1: no echo, no line editing, no translation of bytes, no flow control,
// reads that never wait inside the driver (the port waits in poll instead).
int configure_line(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return errno;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNBRK | IGNPAR | PARMRK);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, B115200) != 0 || ::cfsetospeed(&tio, B115200) != 0) return errno;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
  return 0;
}

}  // namespace

PortOpenResult TtySerialPortOpener::open(const std::string& path) {
  // Opening is not harmless for everything a path can name: a named pipe wakes whoever
  // waits on it, and a file is no port. Only character devices get as far as open();
  // stat() follows links, so /dev/serial/by-id names and the emulator's link still work.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return classify_open_errno(errno);
  if (!S_ISCHR(named.st_mode)) return not_a_serial_device(kind_of_file(named.st_mode));

  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return classify_open_errno(errno);
  // The path may have been pointed elsewhere between the look and the open.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != named.st_rdev) {
    ::close(fd);
    return not_a_serial_device("the path changed while it was opened");
  }
  if (!::isatty(fd)) {
    ::close(fd);
    return not_a_serial_device("a character device that is no terminal");
  }

  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return open_failure(PortOpenFailure::kBusy, EBUSY);
    return classify_open_errno(err);
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    int err = errno;
    ::close(fd);
    return classify_open_errno(err);
  }
  if (int err = configure_line(fd); err != 0) {
    ::close(fd);
    return classify_open_errno(err);
  }
  // Both lines in one call: some boards reset when RTS is up while DTR is down.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(fd, TIOCMBIC, &lines);  // a pseudo-terminal has no modem lines

  PortOpenResult result;
  result.port = std::make_unique<TtySerialPort>(fd);
  return result;
}

}  // namespace qorvex
