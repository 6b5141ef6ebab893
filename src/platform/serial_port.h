// The serial ports of the machine: listing the ports that exist, opening one for this
// process alone, and reading and writing bytes on it. The device link takes these by
// reference so that tests can hand in scripted ports and fake port lists.
#pragma once

#include "base/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

enum class PortKind { kUsb, kPci, kBluetooth, kOther };

// One serial port as the system describes it. `vid` and `pid` are meaningful only for
// USB ports; the three texts are absent when the system does not provide them.
struct EnumeratedPort {
  std::string name;  // what the port is opened by, e.g. "/dev/ttyACM0"
  PortKind kind = PortKind::kOther;
  uint16_t vid = 0;
  uint16_t pid = 0;
  std::optional<std::string> serial_number;
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
};

// Lists the serial ports that exist right now. Blocking; safe from any thread; keeps
// nothing between calls. An error holds the reason the listing could not be made.
class SerialPortEnumerator {
 public:
  virtual ~SerialPortEnumerator() = default;
  virtual Result<std::vector<EnumeratedPort>> enumerate() = 0;
};

enum class PortIoStatus {
  kOk,          // `count` bytes were moved (a read of 0 bytes: nothing arrived in time)
  kInterrupted, // a signal cut the call short; try again at once
  kTimedOut,    // the port gave up waiting; nothing was moved
  kWouldBlock,  // the port cannot take or give bytes right now; nothing was moved
  kFailed,      // the port is unusable: `error` holds the system's text
};

struct PortIoResult {
  PortIoStatus status = PortIoStatus::kOk;
  std::size_t count = 0;
  std::string error;
};

// One open serial port, owned by whoever opened it: destroying the object closes the
// port. Used by one thread at a time (the device link serialises its users).
class SerialPortIo {
 public:
  virtual ~SerialPortIo() = default;

  // Waits at most `wait` for input, then moves what has arrived (at most `capacity`
  // bytes) into `into`. 0 bytes means nothing arrived in that time. A line that has hung
  // up (the device went away) is kFailed, never an endless run of empty reads.
  virtual PortIoResult read(char* into, std::size_t capacity, std::chrono::milliseconds wait) = 0;
  // Offers `bytes` without waiting; the port may take fewer, or none (kWouldBlock).
  virtual PortIoResult write(std::string_view bytes) = 0;
  // Throws away input that has arrived but was not read yet.
  virtual Status discard_input() = 0;
};

enum class PortOpenFailure {
  kNotFound,  // no device at that path
  kBusy,      // another process holds the port
  kOther,     // anything else; `error` holds the system's text
};

struct PortOpenResult {
  std::unique_ptr<SerialPortIo> port;  // set on success
  PortOpenFailure failure = PortOpenFailure::kOther;
  std::string error;
};

// Opens ports for the device link: exclusive to this process, raw 115200 baud, 8 data
// bits, no parity, 1 stop bit, no flow control, DTR and RTS off.
class SerialPortOpener {
 public:
  virtual ~SerialPortOpener() = default;
  virtual PortOpenResult open(const std::string& path) = 0;
};

}  // namespace qorvex
