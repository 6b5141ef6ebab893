// Serial ports listed in a file, for tests and demos: a device emulator on a
// pseudo-terminal has no USB parent in sysfs, so the file presents it as a USB device.
#pragma once

#include "platform/serial_port.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qorvex {

// The environment variable that names the file; unset in normal use.
inline constexpr char kSerialPortsFileVariable[] = "QORVEX_TEST_SERIAL_PORTS";

// Reads a JSON array of USB ports from `file` on every call:
//   [{"path": "/tmp/qorvex-device", "vid": "303A", "pid": 4097,
//     "serialNumber": "EMU-1", "manufacturer": "Qorvex", "product": "Qorvex Focus"}]
// `vid` and `pid` are numbers or hexadecimal texts (an optional "0x"); the three texts
// may be missing or null. A missing or malformed file is an enumeration error.
class ListedFileSerialEnumerator final : public SerialPortEnumerator {
 public:
  explicit ListedFileSerialEnumerator(std::filesystem::path file);
  Result<std::vector<EnumeratedPort>> enumerate() override;

 private:
  std::filesystem::path file_;
};

// The ports of `first` followed by those of `second`. A part that fails adds nothing;
// only when both fail is the listing an error (the first one's).
class JoinedSerialEnumerator final : public SerialPortEnumerator {
 public:
  JoinedSerialEnumerator(std::unique_ptr<SerialPortEnumerator> first,
                         std::unique_ptr<SerialPortEnumerator> second);
  Result<std::vector<EnumeratedPort>> enumerate() override;

 private:
  std::unique_ptr<SerialPortEnumerator> first_;
  std::unique_ptr<SerialPortEnumerator> second_;
};

using SerialEnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The program's enumerator: sysfs, joined by the listed file when the environment names
// one (QORVEX_TEST_SERIAL_PORTS). The variable is read once, here.
std::unique_ptr<SerialPortEnumerator> make_system_serial_enumerator(const SerialEnvLookup& env);
std::unique_ptr<SerialPortEnumerator> make_system_serial_enumerator();

}  // namespace qorvex
