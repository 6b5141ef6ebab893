/*
 * Turns a JSON file into USB port descriptions and can append them to the ports of another
 * enumerator. make_system_serial_enumerator() chooses the arrangement once: sysfs alone, or a join
 * that owns both sources. After that each enumerate() call reads the file afresh, and one bad
 * entry rejects the file's whole list. Within the join such an error leaves the sysfs ports
 * standing.
 */
#include "platform/linux/serial_listed_file.h"

#include "platform/files.h"
#include "platform/linux/serial_sysfs.h"

#include <charconv>
#include <cstdlib>

namespace qorvex {
namespace {

// A text is read as hexadecimal even when it looks decimal: "0x303A" gives 12346 and "4097" gives
// 16535, while the JSON number 4097 stays 4097. Negative and fractional numbers are neither
// unsigned nor text, so they give nothing.
std::optional<uint16_t> usb_id(const Json& value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<uint64_t>();
    if (n > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(n);
  }
  if (!value.is_string()) return std::nullopt;
  std::string text = value.get<std::string>();
  // from_chars takes no "0x" prefix in base 16; left in place, it would stop the parse at the "x".
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text.erase(0, 2);
  // Four hexadecimal digits reach at most 0xFFFF, so the cast below loses nothing.
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<uint16_t>(n);
}

// A missing key, a null and a value of another type all come back as absent; the caller decides
// whether that matters. An empty text counts as present.
std::optional<std::string> optional_text(const Json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

ListedFileSerialEnumerator::ListedFileSerialEnumerator(std::filesystem::path file) : file_(std::move(file)) {}

Result<std::vector<EnumeratedPort>> ListedFileSerialEnumerator::enumerate() {
  auto text = read_whole_file(file_);
  if (!text) return Error{file_.string() + ": " + text.error()};
  // With exceptions off, malformed text yields a discarded value, which the next line turns into
  // an error.
  Json list = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (list.is_discarded() || !list.is_array()) return Error{file_.string() + ": not a JSON array"};

  std::vector<EnumeratedPort> ports;
  for (const auto& entry : list) {
    if (!entry.is_object()) return Error{file_.string() + ": an entry is not an object"};
    auto path = optional_text(entry, "path");
    // The key is checked first because operator[] on a const object must not be given a missing
    // key.
    auto vid = entry.contains("vid") ? usb_id(entry["vid"]) : std::nullopt;
    auto pid = entry.contains("pid") ? usb_id(entry["pid"]) : std::nullopt;
    if (!path || !vid || !pid) return Error{file_.string() + ": an entry lacks path, vid or pid"};
    EnumeratedPort port;
    port.name = *path;
    port.kind = PortKind::kUsb;
    port.vid = *vid;
    port.pid = *pid;
    port.serial_number = optional_text(entry, "serialNumber");
    port.manufacturer = optional_text(entry, "manufacturer");
    port.product = optional_text(entry, "product");
    ports.push_back(std::move(port));
  }
  return ports;
}

JoinedSerialEnumerator::JoinedSerialEnumerator(std::unique_ptr<SerialPortEnumerator> first,
                                               std::unique_ptr<SerialPortEnumerator> second)
    : first_(std::move(first)), second_(std::move(second)) {}

Result<std::vector<EnumeratedPort>> JoinedSerialEnumerator::enumerate() {
  auto ports = first_->enumerate();
  auto more = second_->enumerate();
  // Both sources have been asked by now, so a failure of the first never hides the ports of the
  // second.
  if (!ports && !more) return ports;
  std::vector<EnumeratedPort> joined;
  if (ports) joined = std::move(ports).value();
  if (more) {
    for (auto& port : *more) joined.push_back(std::move(port));
  }
  return joined;
}

std::unique_ptr<SerialPortEnumerator> make_system_serial_enumerator(const SerialEnvLookup& env) {
  auto sysfs = std::make_unique<SysfsSerialEnumerator>();
  auto file = env(kSerialPortsFileVariable);
  // An empty variable counts as unset.
  if (!file || file->empty()) return sysfs;
  return std::make_unique<JoinedSerialEnumerator>(std::move(sysfs),
                                                  std::make_unique<ListedFileSerialEnumerator>(*file));
}

std::unique_ptr<SerialPortEnumerator> make_system_serial_enumerator() {
  return make_system_serial_enumerator([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace qorvex
