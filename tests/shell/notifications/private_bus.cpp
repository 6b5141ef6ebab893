/*
 * Starts a dbus-daemon on a socket in a fresh temporary folder and makes it this process's session
 * bus. The constructor writes the configuration, forks the daemon and blocks until its address
 * arrives through a pipe; a step that fails leaves its reason in failure_ and address_ empty. The
 * destructor stops the daemon and then removes the folder, each only if it was reached.
 */
#include "private_bus.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace qorvex::testing {
namespace {

std::string bus_config(const std::filesystem::path& socket) {
  return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  // mkdtemp overwrites the six X in place, so this must be a writable string, and afterwards it
  // holds the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "qorvex-bus-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    failure_ = "cannot make a folder for the bus: " + std::string(std::strerror(errno));
    return;
  }
  folder_ = pattern;
  const std::filesystem::path config = folder_ / "bus.conf";
  std::ofstream(config) << bus_config(folder_ / "socket");

  int out[2];
  if (::pipe(out) != 0) {
    failure_ = "pipe: " + std::string(std::strerror(errno));
    return;
  }
  const std::string config_arg = "--config-file=" + config.string();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test program that crashed
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--print-address", config_arg.c_str(), nullptr);
    // Reached only when execlp fails. Leaving this way skips the exit handlers inherited from the
    // test program and closes the pipe, so the parent reads end of file.
    std::_Exit(127);
  }
  ::close(out[1]);
  if (pid_ < 0) {
    failure_ = "fork: " + std::string(std::strerror(errno));
    ::close(out[0]);
    return;
  }
  // The daemon prints its address once it listens.
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  if (line.empty()) {
    failure_ = "dbus-daemon did not start (is the package dbus installed?)";
    return;
  }
  address_ = line;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  // pid_ is -1 without a daemon, and kill(-1) would signal every process the user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

}  // namespace qorvex::testing
