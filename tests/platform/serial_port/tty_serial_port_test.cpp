#include "platform/linux/serial_tty.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace qorvex {
namespace {

using namespace std::chrono_literals;

// The other end of a pseudo-terminal: what a device would be.
class PtyMaster {
 public:
  PtyMaster() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) std::abort();
    char name[128];
    if (::ptsname_r(fd_, name, sizeof name) != 0) std::abort();
    slave_ = name;
  }
  ~PtyMaster() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd() const { return fd_; }
  const std::string& slave() const { return slave_; }

 private:
  int fd_ = -1;
  std::string slave_;
};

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
  ASSERT_EQ(::tcgetattr(device.fd(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), B115200);
  EXPECT_EQ(::cfgetispeed(&tio), B115200);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);

  auto w = opened.port->write("QORVEX:PING\n");
  EXPECT_EQ(w.status, PortIoStatus::kOk);
  EXPECT_EQ(w.count, 12u);
  char buf[64];
  ssize_t n = ::read(device.fd(), buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "QORVEX:PING\n");  // no CR added, no echo

  ASSERT_EQ(::write(device.fd(), "QORVEX:PONG\r\n", 13), 13);
  EXPECT_EQ(read_all(*opened.port, 13), "QORVEX:PONG\r\n");
}

TEST(TtySerialPort, QuietLineReadsNothingAfterTheWait) {
  PtyMaster device;
  auto opened = TtySerialPortOpener().open(device.slave());
  ASSERT_TRUE(opened.port);
  char buf[16];
  auto r = opened.port->read(buf, sizeof buf, 20ms);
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
  first.port.reset();
  EXPECT_TRUE(opener.open(device.slave()).port) << "the port is free again once closed";
}

TEST(TtySerialPort, OpenFailuresFollowErrnoMeanings) {
  testing::ScratchDir scratch;
  std::ofstream(scratch / "plain-file") << "not a terminal";
  TtySerialPortOpener opener;

  auto missing = opener.open((scratch / "ttyACM9").string());
  EXPECT_EQ(missing.failure, PortOpenFailure::kNotFound);
  auto inside_file = opener.open((scratch / "plain-file" / "tty").string());
  EXPECT_EQ(inside_file.failure, PortOpenFailure::kNotFound);
  auto plain = opener.open((scratch / "plain-file").string());
  EXPECT_FALSE(plain.port);
  EXPECT_EQ(plain.failure, PortOpenFailure::kOther);
  EXPECT_EQ(plain.error, "Inappropriate ioctl for device (os error 25)");
}

}  // namespace
}  // namespace qorvex
