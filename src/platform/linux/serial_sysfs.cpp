/*
 * Finds the terminals that have a device behind them and works out how each is attached.
 * enumerate() resolves every `device` link to its real folder, and describe() climbs from there
 * towards the sysfs root looking for USB ids, with kind_by_subsystem() as the fallback. The climb
 * compares and shortens paths as text, so both the device and the root are made canonical first.
 * Each call reads the tree anew.
 */
#include "platform/linux/serial_sysfs.h"

#include "platform/files.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// A sysfs attribute as text without its line end; absent when missing or empty.
std::optional<std::string> attribute(const fs::path& dir, const char* name) {
  std::ifstream in(dir / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

// Takes one to four hexadecimal digits and nothing else: "303a" gives 12346, while "0x30" and
// "303a1" give nothing. The length limit keeps the value within 16 bits.
std::optional<uint16_t> hex_id(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 4) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value, 16);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// Compares whole path components, so "/sys2/a" is not inside "/sys". A folder counts as inside
// itself, which is why the climb in describe() also tests for the root.
bool is_inside(const fs::path& path, const fs::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// The link's target ends in the subsystem's name, as in "/sys/bus/pci", so it is resolved before
// its last component is taken. Only the device's own link is consulted, not those of its parents.
PortKind kind_by_subsystem(const fs::path& device) {
  std::error_code ec;
  fs::path subsystem = fs::canonical(device / "subsystem", ec);
  if (ec) return PortKind::kOther;
  std::string name = subsystem.filename().string();
  if (name == "pci") return PortKind::kPci;
  if (name == "bluetooth") return PortKind::kBluetooth;
  return PortKind::kOther;
}

EnumeratedPort describe(const std::string& entry, const fs::path& device, const fs::path& sys_root) {
  EnumeratedPort port;
  port.name = "/dev/" + entry;
  // The tty hangs below the USB interface (ttyACM) or below a usb-serial port under the
  // interface (ttyUSB); the USB device itself is the first folder up with the ids.
  for (fs::path dir = device; is_inside(dir, sys_root) && dir != sys_root; dir = dir.parent_path()) {
    auto vid = hex_id(attribute(dir, "idVendor"));
    auto pid = hex_id(attribute(dir, "idProduct"));
    // Both ids must be valid in the same folder; otherwise the climb goes on to the parent.
    if (vid && pid) {
      port.kind = PortKind::kUsb;
      port.vid = *vid;
      port.pid = *pid;
      port.serial_number = attribute(dir, "serial");
      port.manufacturer = attribute(dir, "manufacturer");
      port.product = attribute(dir, "product");
      return port;
    }
    if (!dir.has_parent_path() || dir.parent_path() == dir) break;
  }
  // No folder on the way up had both ids, so the USB fields stay unset.
  port.kind = kind_by_subsystem(device);
  return port;
}

}  // namespace

SysfsSerialEnumerator::SysfsSerialEnumerator(fs::path root) : root_(std::move(root)) {}

Result<std::vector<EnumeratedPort>> SysfsSerialEnumerator::enumerate() {
  std::error_code ec;
  const fs::path class_dir = root_ / "sys" / "class" / "tty";
  fs::directory_iterator it(class_dir, ec);
  if (ec) return Error{class_dir.string() + ": " + os_error_text(ec)};
  // If `root_` passes through a symbolic link, its unresolved form would not be a prefix of the
  // canonical device paths, and no port would be recognised as USB.
  const fs::path sys_root = fs::weakly_canonical(root_ / "sys", ec);

  std::vector<std::string> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Error{class_dir.string() + ": " + os_error_text(ec)};
    entries.push_back(it->path().filename().string());
  }
  // Directory order is unspecified; sorting makes the result repeatable. The order is by text, so
  // "ttyUSB10" comes before "ttyUSB2".
  std::sort(entries.begin(), entries.end());

  std::vector<EnumeratedPort> ports;
  for (const auto& entry : entries) {
    std::error_code link_ec;
    fs::path device = fs::canonical(class_dir / entry / "device", link_ec);
    if (link_ec) continue;  // no device behind it: a virtual terminal
    ports.push_back(describe(entry, device, sys_root));
  }
  return ports;
}

}  // namespace qorvex
