// Serial ports as the kernel lists them in sysfs.
#pragma once

#include "platform/serial_port.h"

#include <filesystem>

namespace qorvex {

// Lists every entry of <root>/sys/class/tty that has a `device` link (the virtual
// consoles and pseudo-terminals have none), named "/dev/<entry>". A port is USB when a
// folder above its device carries `idVendor` and `idProduct`; that folder also gives the
// optional `serial`, `manufacturer` and `product` texts. Other ports are PCI or Bluetooth
// by the subsystem of their device, else "other". `root` is "/" in the program; tests
// point it at a folder that mimics sysfs.
class SysfsSerialEnumerator final : public SerialPortEnumerator {
 public:
  explicit SysfsSerialEnumerator(std::filesystem::path root = "/");
  Result<std::vector<EnumeratedPort>> enumerate() override;

 private:
  std::filesystem::path root_;
};

}  // namespace qorvex
