/*
 * Tests the terminal-backed serial port against pseudo-terminals, with the test holding the master
 * end and the opener given the path of the slave. Bytes written on one end are read on the other,
 * which shows the line settings, timeouts, hang-ups and exclusive use without hardware. The
 * remaining tests hand the opener paths that are not ports and compare the failure kind and text.
 * For some of those an inotify watch also shows that the path was refused without being opened.
 */
#include "platform/linux/serial_tty.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace qorvex {
namespace {

using namespace std::chrono_literals;

// The other end of a pseudo-terminal: what a device would be.
class PtyMaster {
 public:
  PtyMaster() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
    // slave can be opened only after grantpt and unlockpt. A constructor cannot use gtest's fatal
    // assertions, so a failure here aborts.
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) std::abort();
    char name[128];
    if (::ptsname_r(fd_, name, sizeof name) != 0) std::abort();
    slave_ = name;
  }
  ~PtyMaster() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Lets a test close the master early to hang up the line; the destructor's second call then
    // does nothing.
    fd_ = -1;
  }
  int fd() const { return fd_; }
  const std::string& slave() const { return slave_; }

 private:
  int fd_ = -1;
  std::string slave_;
};

// Gathers bytes until `want` have come, as one message may arrive in pieces. Empty reads are
// allowed, so it waits at most about one second: 50 reads of 20 ms. On a failure it returns what
// it has.
std::string read_all(SerialPortIo& port, std::size_t want) {
  std::string got;
  char block[256];
  for (int i = 0; i < 50 && got.size() < want; ++i) {
    auto r = port.read(block, sizeof block, 20ms);
    if (r.status != PortIoStatus::kOk) break;
    got.append(block, r.count);
  }
  return got;
}

TEST(TtySerialPort, OpensRawAt115200AndMovesBytesBothWays) {
  PtyMaster device;
  TtySerialPortOpener opener;
  auto opened = opener.open(device.slave());
  ASSERT_TRUE(opened.port) << opened.error;

  termios tio{};
  // On Linux, asking the master returns the settings of the slave side, so these are the ones the
  // opener made.
  ASSERT_EQ(::tcgetattr(device.fd(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), B115200);
  EXPECT_EQ(::cfgetispeed(&tio), B115200);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  // With ICANON input would be held back until a line is complete, with ECHO the device would get
  // its own text back, and with ISIG a byte such as 0x03 would become a signal.
  EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
  // Flow control would swallow the bytes 0x11 and 0x13, and ICRNL would turn a carriage return
  // into a newline.
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);

  auto w = opened.port->write("QORVEX:PING\n");
  EXPECT_EQ(w.status, PortIoStatus::kOk);
  EXPECT_EQ(w.count, 12u);
  char buf[64];
  ssize_t n = ::read(device.fd(), buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "QORVEX:PING\n");  // no CR added, no echo

  // The carriage return must arrive unchanged, so 13 bytes are expected and not 12.
  ASSERT_EQ(::write(device.fd(), "QORVEX:PONG\r\n", 13), 13);
  EXPECT_EQ(read_all(*opened.port, 13), "QORVEX:PONG\r\n");
}

TEST(TtySerialPort, QuietLineReadsNothingAfterTheWait) {
  PtyMaster device;
  auto opened = TtySerialPortOpener().open(device.slave());
  ASSERT_TRUE(opened.port);
  char buf[16];
  auto r = opened.port->read(buf, sizeof buf, 20ms);
  // A wait that runs out is a success with no bytes. Callers must not take a count of 0 for a lost
  // device.
  EXPECT_EQ(r.status, PortIoStatus::kOk);
  EXPECT_EQ(r.count, 0u);
}

TEST(TtySerialPort, HungUpLineIsAReadFailureNotAnEmptyRead) {
  PtyMaster device;
  auto opened = TtySerialPortOpener().open(device.slave());
  ASSERT_TRUE(opened.port);
  ASSERT_EQ(::write(device.fd(), "last words\n", 11), 11);
  device.close();
  // Bytes that arrived before the hang-up may still be read; then the failure comes.
  char buf[64];
  PortIoResult r;
  // Goes on only while reads deliver bytes, so the 11 bytes sent before the hang-up may come
  // first. An empty successful read ends the loop too, and then fails the check below.
  for (int i = 0; i < 5; ++i) {
    r = opened.port->read(buf, sizeof buf, 20ms);
    if (r.status != PortIoStatus::kOk || r.count == 0) break;
  }
  EXPECT_EQ(r.status, PortIoStatus::kFailed);
  EXPECT_FALSE(r.error.empty());
}

TEST(TtySerialPort, SecondOpenOfAnOpenPortIsBusy) {
  PtyMaster device;
  TtySerialPortOpener opener;
  auto first = opener.open(device.slave());
  ASSERT_TRUE(first.port);
  auto second = opener.open(device.slave());
  EXPECT_FALSE(second.port);
  EXPECT_EQ(second.failure, PortOpenFailure::kBusy);
  // Destroying the port object has to give up the claim on the device, or the next open would
  // still be busy.
  first.port.reset();
  EXPECT_TRUE(opener.open(device.slave()).port) << "the port is free again once closed";
}

TEST(TtySerialPort, OpenFailuresFollowErrnoMeanings) {
  testing::ScratchDir scratch;
  std::ofstream(scratch / "plain-file") << "not a terminal";
  TtySerialPortOpener opener;

  auto missing = opener.open((scratch / "ttyACM9").string());
  EXPECT_EQ(missing.failure, PortOpenFailure::kNotFound);
  // Looking below a regular file gives ENOTDIR, which is to count as not found, just like a
  // missing name.
  auto inside_file = opener.open((scratch / "plain-file" / "tty").string());
  EXPECT_EQ(inside_file.failure, PortOpenFailure::kNotFound);
  auto plain = opener.open((scratch / "plain-file").string());
  EXPECT_FALSE(plain.port);
  EXPECT_EQ(plain.failure, PortOpenFailure::kOther);
  EXPECT_EQ(plain.error, "not a serial device (a regular file)");
}

// Reports every open of the files it watches.
class OpenWatch {
 public:
  // Non-blocking, so that saw_open() returns at once when no event is waiting; the failed read
  // then counts as nothing seen.
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() { ::close(fd_); }
  // Only opens made after this call are reported. Files must therefore be written before they are
  // watched, or the test's own writing would count.
  void watch(const std::filesystem::path& path) { ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_DONT_FOLLOW); }
  bool saw_open() {
    alignas(inotify_event) char buf[4096];
    return ::read(fd_, buf, sizeof buf) > 0;
  }

 private:
  int fd_;
};

struct NotAPortCase {
  const char* name;
  std::string path;
  PortOpenFailure failure;
  std::string error;
};

TEST(TtySerialPort, OnlyCharacterDevicesAreOpened) {
  namespace fs = std::filesystem;
  testing::ScratchDir scratch;
  std::ofstream(scratch / "firmware.bin") << "not a port";
  fs::create_directory(scratch / "folder");
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Binding creates the socket file. The path goes into the fixed-size sun_path, so its length is
  // bounded here.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (scratch / "socket").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink(scratch / "pipe", scratch / "link-to-pipe");
  fs::create_symlink(scratch / "nothing", scratch / "dangling");
  fs::create_symlink(scratch / "loop-b", scratch / "loop-a");
  fs::create_symlink(scratch / "loop-a", scratch / "loop-b");

  OpenWatch opens;
  // A watch belongs to the file itself and not to its name, so opening link-to-pipe would be
  // reported through "pipe" as well.
  for (const char* watched : {"firmware.bin", "folder", "pipe"}) opens.watch(scratch / watched);

  // Links are judged by what they lead to: a link to a pipe is named as a pipe. A dangling link
  // counts as not found, while a loop of links is another kind of failure with the system's own
  // text. /dev/null is a character device, so its type alone does not get it accepted.
  const NotAPortCase cases[] = {
      {"regular file", (scratch / "firmware.bin").string(), PortOpenFailure::kOther,
       "not a serial device (a regular file)"},
      {"folder", (scratch / "folder").string(), PortOpenFailure::kOther, "not a serial device (a folder)"},
      {"named pipe", (scratch / "pipe").string(), PortOpenFailure::kOther, "not a serial device (a named pipe)"},
      {"link to a named pipe", (scratch / "link-to-pipe").string(), PortOpenFailure::kOther,
       "not a serial device (a named pipe)"},
      {"socket", (scratch / "socket").string(), PortOpenFailure::kOther, "not a serial device (a socket)"},
      {"character device that is no terminal", "/dev/null", PortOpenFailure::kOther,
       "not a serial device (a character device that is no terminal)"},
      {"dangling link", (scratch / "dangling").string(), PortOpenFailure::kNotFound,
       "No such file or directory (os error 2)"},
      {"link loop", (scratch / "loop-a").string(), PortOpenFailure::kOther,
       "Too many levels of symbolic links (os error 40)"},
  };
  TtySerialPortOpener opener;
  for (const auto& c : cases) {
    auto opened = opener.open(c.path);
    EXPECT_FALSE(opened.port) << c.name;
    EXPECT_EQ(opened.failure, c.failure) << c.name;
    EXPECT_EQ(opened.error, c.error) << c.name;
  }
  EXPECT_FALSE(opens.saw_open()) << "a refused path is never opened";
  ::close(sock);
}

TEST(TtySerialPort, LinksToATerminalAreFollowed) {
  testing::ScratchDir scratch;
  PtyMaster device;
  // As /dev/serial/by-id names a port: a link to a link to the device.
  std::filesystem::create_symlink(device.slave(), scratch / "ttyACM0");
  std::filesystem::create_symlink(scratch / "ttyACM0", scratch / "usb-Qorvex_Focus-if00");
  auto opened = TtySerialPortOpener().open((scratch / "usb-Qorvex_Focus-if00").string());
  ASSERT_TRUE(opened.port) << opened.error;
  // The twelve bytes reaching the master show that the opened port is the terminal behind both
  // links.
  ASSERT_EQ(opened.port->write("QORVEX:PING\n").count, 12u);
  char buf[16];
  EXPECT_EQ(::read(device.fd(), buf, sizeof buf), 12);
}

}  // namespace
}  // namespace qorvex
