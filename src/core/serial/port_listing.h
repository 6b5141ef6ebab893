// Which serial ports the device could be on, and which to try first.
#pragma once

#include "base/result.h"
#include "platform/serial_port.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorvex {

// One listed USB serial port, as `serial_list_ports` answers it.
struct SerialPortEntry {
  std::string path;   // the port name exactly as enumerated; passed back to connect
  std::string label;  // "<kind text> (<short name>)"
  std::optional<uint16_t> vid;
  std::optional<uint16_t> pid;
  std::optional<std::string> serial_number;
  std::optional<std::string> product;
  std::optional<std::string> manufacturer;
  bool known = false;  // the vendor is the device's own USB interface or a known adapter
  uint32_t score = 0;  // higher is tried first
};

// The entry of a USB port; nothing for ports of other kinds. Kind, `known` and `score`
// come from the vendor id alone: 0x303A "Qorvex USB" 100; 0x1A86, 0x10C4, 0x0403
// "Qorvex USB adapter" 80, 70, 60; any other "USB serial device", not known, 10.
std::optional<SerialPortEntry> describe_port(const EnumeratedPort& port);

// The USB ports, best first: higher score, then the smaller path in byte order; equal
// entries keep their enumeration order. A failed enumeration gives an empty list.
std::vector<SerialPortEntry> list_usb_ports(SerialPortEnumerator& enumerator);

// {"path", "label", "vid", "pid", "serialNumber", "product", "manufacturer", "known",
// "score"} in this order; absent values are null.
Json to_json(const SerialPortEntry& entry);

}  // namespace qorvex
