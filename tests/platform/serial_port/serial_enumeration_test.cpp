/*
 * Checks how serial ports are found and described, using a fake sysfs tree and JSON port files in
 * scratch folders. FakeSysfs builds device folders and the links between them; the enumerator
 * starts from that root and its ports are turned into one-line texts for comparison. The same
 * results then go through list_usb_ports, which keeps the USB ports, orders them and gives them
 * labels. The last test passes in a lookup function for environment variables, so it does not
 * depend on the real environment.
 */
#include "core/serial/port_listing.h"
#include "platform/linux/serial_listed_file.h"
#include "platform/linux/serial_sysfs.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// A folder laid out like the parts of sysfs that the enumerator reads.
class FakeSysfs {
 public:
  // The bus folders stay empty: they only serve as targets for the links made by subsystem().
  explicit FakeSysfs(const fs::path& root) : root_(root) {
    fs::create_directories(root_ / "sys/class/tty");
    fs::create_directories(root_ / "sys/bus/pci");
    fs::create_directories(root_ / "sys/bus/pnp");
  }

  // Values end in a newline, as they do in real sysfs, so the enumerator has to trim them:
  // "QVX-1\n" must come out as QVX-1.
  void usb_device(const std::string& dev, const std::map<std::string, std::string>& attributes) {
    fs::path dir = root_ / "sys/devices/pci0000:00/0000:00:14.0/usb1" / dev;
    fs::create_directories(dir);
    for (const auto& [name, value] : attributes) std::ofstream(dir / name) << value << "\n";
  }

  // A tty whose device folder is `device` (relative to sys/devices), as ttyACM ports sit
  // below the USB interface and ttyUSB ports below a usb-serial port folder.
  void tty(const std::string& name, const std::string& device) {
    // Makes two links: sys/class/tty/<name> points to the tty folder, and "device" inside that
    // folder points back up to the device. They are relative, as in sysfs, so they resolve inside
    // the scratch folder and not in the real /sys.
    fs::path device_dir = root_ / "sys/devices" / device;
    fs::path tty_dir = device_dir / "tty" / name;
    fs::create_directories(tty_dir);
    fs::create_directory_symlink(fs::relative(tty_dir, root_ / "sys/class/tty"), root_ / "sys/class/tty" / name);
    fs::create_directory_symlink(fs::relative(device_dir, tty_dir), tty_dir / "device");
  }

  // The bus is told by the last part of the link's target, such as "pci". The device folder must
  // exist already, since creating a link does not create its parents.
  void subsystem(const std::string& device, const std::string& bus) {
    fs::path device_dir = root_ / "sys/devices" / device;
    fs::create_directory_symlink(fs::relative(root_ / "sys/bus" / bus, device_dir), device_dir / "subsystem");
  }

  // Has no "device" link, which is what sets terminals without hardware apart from real ports.
  void virtual_tty(const std::string& name) {
    fs::path dir = root_ / "sys/devices/virtual/tty" / name;
    fs::create_directories(dir);
    fs::create_directory_symlink(fs::relative(dir, root_ / "sys/class/tty"), root_ / "sys/class/tty" / name);
  }

 private:
  fs::path root_;
};

std::string describe(const EnumeratedPort& p) {
  // Indexed by the number of the PortKind value, so the order here must follow that enum.
  const char* kinds[] = {"usb", "pci", "bluetooth", "other"};
  std::string out = p.name + " " + kinds[static_cast<int>(p.kind)];
  if (p.kind == PortKind::kUsb) {
    char ids[16];
    // Pads to four lower-case hex digits, so an id read from "1A86" shows as 1a86.
    std::snprintf(ids, sizeof ids, " %04x:%04x", p.vid, p.pid);
    out += ids;
    // A dash marks a value that is absent, which keeps it distinct from an empty one.
    out += " serial=" + p.serial_number.value_or("-") + " maker=" + p.manufacturer.value_or("-") +
           " product=" + p.product.value_or("-");
  }
  return out;
}

TEST(SysfsSerialEnumerator, FindsTheUsbParentOfEveryKindOfTty) {
  testing::ScratchDir scratch;
  FakeSysfs sys(scratch.path());
  sys.usb_device("1-2", {{"idVendor", "303a"}, {"idProduct", "1001"}, {"serial", "QVX-1"},
                         {"manufacturer", "Qorvex"}, {"product", "Qorvex Focus"}});
  fs::create_directories(scratch.path() / "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
  sys.tty("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
  // Upper-case hex, and no serial or manufacturer file: those two must come out as absent without
  // costing the port its USB kind.
  sys.usb_device("1-3", {{"idVendor", "1A86"}, {"idProduct", "7523"}, {"product", "USB Serial"}});
  fs::create_directories(scratch.path() / "sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB0");
  // This port sits one folder deeper than ttyACM0, so the search for idVendor has to climb from
  // ttyUSB0 through 1-3:1.0 to 1-3.
  sys.tty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB0");
  fs::create_directories(scratch.path() / "sys/devices/pnp0/00:01");
  sys.tty("ttyS0", "pnp0/00:01");
  sys.subsystem("pnp0/00:01", "pnp");
  fs::create_directories(scratch.path() / "sys/devices/pci0000:00/0000:00:16.3");
  sys.tty("ttyS4", "pci0000:00/0000:00:16.3");
  sys.subsystem("pci0000:00/0000:00:16.3", "pci");
  // These two must be missing from the result.
  sys.virtual_tty("tty0");
  sys.virtual_tty("ptmx");

  SysfsSerialEnumerator enumerator(scratch.path());
  auto ports = enumerator.enumerate();
  ASSERT_TRUE(ports.ok()) << ports.error();
  std::vector<std::string> seen;
  for (const auto& p : *ports) seen.push_back(describe(p));
  // The order is by name, not by creation: ttyUSB0 was made second but comes last.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "/dev/ttyACM0 usb 303a:1001 serial=QVX-1 maker=Qorvex product=Qorvex Focus",
                      "/dev/ttyS0 other",
                      "/dev/ttyS4 pci",
                      "/dev/ttyUSB0 usb 1a86:7523 serial=- maker=- product=USB Serial",
                  }));

  // Through the listing: only the USB ports, the device's own interface first.
  std::vector<std::string> listed;
  for (const auto& entry : list_usb_ports(enumerator)) listed.push_back(entry.label);
  EXPECT_EQ(listed, (std::vector<std::string>{"Qorvex USB (ttyACM0)", "Qorvex USB adapter (ttyUSB0)"}));
}

TEST(SysfsSerialEnumerator, MissingClassFolderIsAnErrorThatListsNothing) {
  testing::ScratchDir scratch;
  SysfsSerialEnumerator enumerator(scratch.path());
  EXPECT_FALSE(enumerator.enumerate().ok());
  // The listing turns the enumerator's error into an empty list, so a caller of list_usb_ports
  // cannot tell the two apart.
  EXPECT_TRUE(list_usb_ports(enumerator).empty());
}

TEST(SysfsSerialEnumerator, UnreadableIdsMakeAPortNonUsb) {
  testing::ScratchDir scratch;
  FakeSysfs sys(scratch.path());
  // "zz" is no hex number. The port stays in the result but loses its USB kind, rather than
  // failing the whole enumeration.
  sys.usb_device("1-5", {{"idVendor", "zz"}, {"idProduct", "1001"}});
  fs::create_directories(scratch.path() / "sys/devices/pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0");
  sys.tty("ttyACM7", "pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0");
  auto ports = SysfsSerialEnumerator(scratch.path()).enumerate();
  ASSERT_TRUE(ports.ok());
  ASSERT_EQ(ports->size(), 1u);
  EXPECT_EQ(ports->front().kind, PortKind::kOther);
}

struct ListedFileCase {
  const char* name;
  const char* content;
  std::string expected;  // described ports joined by "|", or "!" for an error
};

TEST(ListedFileSerialEnumerator, Table) {
  // Numbers are taken as they are and texts as hex, with or without 0x: 4097 is 0x1001, 6790 is
  // 0x1a86, and the text "7523" means 0x7523. An id of 70000 does not fit in 16 bits, and one bad
  // entry fails the whole file. An empty list is a valid answer with no ports.
  const ListedFileCase cases[] = {
      {"numbers and hex texts",
       R"([{"path":"/tmp/a","vid":"0x303A","pid":4097,"serialNumber":"EMU","manufacturer":null},
           {"path":"/tmp/b","vid":6790,"pid":"7523"}])",
       "/tmp/a usb 303a:1001 serial=EMU maker=- product=-|/tmp/b usb 1a86:7523 serial=- maker=- product=-"},
      {"empty list", "[]", ""},
      {"not a list", R"({"path":"/tmp/a"})", "!"},
      {"not JSON", "path=/tmp/a", "!"},
      {"vid too large", R"([{"path":"/tmp/a","vid":70000,"pid":1}])", "!"},
      {"pid missing", R"([{"path":"/tmp/a","vid":1}])", "!"},
  };
  testing::ScratchDir scratch;
  for (const auto& c : cases) {
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // the enumerator reads it.
    std::ofstream(scratch / "ports.json", std::ios::trunc) << c.content;
    auto ports = ListedFileSerialEnumerator(scratch / "ports.json").enumerate();
    if (c.expected == "!") {
      EXPECT_FALSE(ports.ok()) << c.name;
      continue;
    }
    ASSERT_TRUE(ports.ok()) << c.name << ": " << ports.error();
    std::string seen;
    for (const auto& p : *ports) seen += (seen.empty() ? "" : "|") + describe(p);
    EXPECT_EQ(seen, c.expected) << c.name;
  }
  // A file that is named but absent is an error, unlike a file holding an empty list.
  EXPECT_FALSE(ListedFileSerialEnumerator(scratch / "missing.json").enumerate().ok());
}

TEST(SystemSerialEnumerator, AddsTheListedFileOnlyWhenTheVariableNamesOne) {
  testing::ScratchDir scratch;
  std::ofstream(scratch / "ports.json") << R"([{"path":"/tmp/qorvex-device","vid":"303A","pid":"1001"}])";
  auto with_file = make_system_serial_enumerator([&](const char* name) -> std::optional<std::string> {
    if (std::string(name) == kSerialPortsFileVariable) return (scratch / "ports.json").string();
    return std::nullopt;
  });
  // No size is expected of the list, only that the port from the file comes first. The ids in that
  // file are hex texts without 0x.
  auto listed = list_usb_ports(*with_file);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front().path, "/tmp/qorvex-device");
  EXPECT_EQ(listed.front().label, "Qorvex USB (qorvex-device)");

  auto without = make_system_serial_enumerator([](const char*) { return std::optional<std::string>(); });
  // Other ports may be listed here, so the check is that this path is absent, not that the list is
  // empty.
  for (const auto& entry : list_usb_ports(*without)) EXPECT_NE(entry.path, "/tmp/qorvex-device");
}

}  // namespace
}  // namespace qorvex
