// A session bus of the test program's own: a dbus-daemon started for this process alone,
// with no service activation, so nothing installed on the machine answers on it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qorvex::testing {

class PrivateSessionBus {
 public:
  // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it. Call before the Qt
  // application object exists, so that Qt's session bus is this one.
  PrivateSessionBus();
  ~PrivateSessionBus();  // stops the daemon
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool started() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::string address_;
  std::string failure_;
};

}  // namespace qorvex::testing
