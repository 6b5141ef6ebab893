/*
 * Turns the system's port enumeration into a ranked list for the user or caller to try in order.
 * Ports that are not USB are dropped, the rest are labelled and scored by vendor id and then
 * sorted. Product id, serial number and the descriptive texts are carried through to the JSON but
 * play no part in the ranking.
 */
#include "core/serial/port_listing.h"

#include <algorithm>

namespace qorvex {
namespace {

struct VendorRow {
  const char* kind;
  bool known;
  uint32_t score;
};

// An unlisted vendor still gets a score, so its port stays in the list, behind the known ones.
VendorRow vendor_row(uint16_t vid) {
  switch (vid) {
    case 0x303A: return {"Qorvex USB", true, 100};
    case 0x1A86: return {"Qorvex USB adapter", true, 80};
    case 0x10C4: return {"Qorvex USB adapter", true, 70};
    case 0x0403: return {"Qorvex USB adapter", true, 60};
    default: return {"USB serial device", false, 10};
  }
}

// The text after the last "/" or "\", with every leading "cu." removed.
std::string short_name(const std::string& name) {
  // "/dev/cu.usbserial-10" becomes "usbserial-10"; "COM3" has no separator and stays whole. Only
  // the label uses this; the path keeps the full name.
  auto slash = name.find_last_of("/\\");
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  while (last.starts_with("cu.")) last.erase(0, 3);
  return last;
}

// An absent value still produces its key, with null, so the object has the same shape for each
// port.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::optional<SerialPortEntry> describe_port(const EnumeratedPort& port) {
  if (port.kind != PortKind::kUsb) return std::nullopt;
  const VendorRow row = vendor_row(port.vid);
  SerialPortEntry entry;
  entry.path = port.name;
  entry.label = std::string(row.kind) + " (" + short_name(port.name) + ")";
  entry.vid = port.vid;
  entry.pid = port.pid;
  entry.serial_number = port.serial_number;
  entry.product = port.product;
  entry.manufacturer = port.manufacturer;
  entry.known = row.known;
  entry.score = row.score;
  return entry;
}

std::vector<SerialPortEntry> list_usb_ports(SerialPortEnumerator& enumerator) {
  std::vector<SerialPortEntry> entries;
  auto ports = enumerator.enumerate();
  // The error is dropped here: to the caller a failed enumeration looks the same as no ports.
  if (!ports) return entries;
  for (const auto& port : *ports) {
    if (auto entry = describe_port(port)) entries.push_back(std::move(*entry));
  }
  // std::string compares as unsigned bytes, and a prefix sorts first.
  std::stable_sort(entries.begin(), entries.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
    // A score of 100 on "COM9" comes before 80 on "COM3". With equal scores "COM10" comes before
    // "COM9", because bytes are compared, not numbers.
    if (a.score != b.score) return a.score > b.score;
    return a.path < b.path;
  });
  return entries;
}

Json to_json(const SerialPortEntry& entry) {
  Json out = Json::object();
  out["path"] = entry.path;
  out["label"] = entry.label;
  out["vid"] = optional_json(entry.vid);
  out["pid"] = optional_json(entry.pid);
  out["serialNumber"] = optional_json(entry.serial_number);
  out["product"] = optional_json(entry.product);
  out["manufacturer"] = optional_json(entry.manufacturer);
  out["known"] = entry.known;
  out["score"] = entry.score;
  return out;
}

}  // namespace qorvex
