/*
 * Checks how enumerated ports become a sorted list of entries and how one entry becomes JSON. The
 * tests build raw ports with usb(), then pass them to describe_port directly or through
 * ListedPorts to list_usb_ports, so the results don't depend on what is plugged into the machine.
 */
#include "core/serial/port_listing.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

EnumeratedPort usb(std::string name, uint16_t vid, uint16_t pid = 0x1001) {
  EnumeratedPort p;
  p.name = std::move(name);
  p.kind = PortKind::kUsb;
  p.vid = vid;
  p.pid = pid;
  return p;
}

class ListedPorts : public SerialPortEnumerator {
 public:
  explicit ListedPorts(Result<std::vector<EnumeratedPort>> ports) : ports_(std::move(ports)) {}
  // Hands out a copy of the stored result, which may be an error as well as a list, so one stub
  // serves both the sorting and the failure tests.
  Result<std::vector<EnumeratedPort>> enumerate() override { return ports_; }

 private:
  Result<std::vector<EnumeratedPort>> ports_;
};

std::vector<std::string> paths(const std::vector<SerialPortEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.path);
  return out;
}

struct DescribeCase {
  uint16_t vid;
  const char* name;
  const char* label;
  bool known;
  uint32_t score;
};

TEST(DescribePort, VendorDecidesKindKnownAndScore) {
  // The label drops everything up to the last slash or backslash and then each leading "cu.", so
  // "/dev/cu.cu.x" shows as "x" and "/dev/" leaves empty parentheses. The path keeps the full
  // name.
  const DescribeCase cases[] = {
      {0x303A, "/dev/ttyACM0", "Qorvex USB (ttyACM0)", true, 100},
      {0x1A86, "/dev/ttyUSB0", "Qorvex USB adapter (ttyUSB0)", true, 80},
      {0x10C4, "COM3", "Qorvex USB adapter (COM3)", true, 70},
      {0x0403, "/dev/ttyUSB1", "Qorvex USB adapter (ttyUSB1)", true, 60},
      {0x2341, "/dev/ttyACM1", "USB serial device (ttyACM1)", false, 10},
      {0x303A, "/dev/cu.usbmodem1101", "Qorvex USB (usbmodem1101)", true, 100},
      {0x303A, "/dev/cu.cu.x", "Qorvex USB (x)", true, 100},
      {0x303A, "/dev/cu.", "Qorvex USB ()", true, 100},
      {0x303A, "/dev/", "Qorvex USB ()", true, 100},
      {0x303A, "\\\\.\\COM7", "Qorvex USB (COM7)", true, 100},
  };
  for (const auto& c : cases) {
    auto entry = describe_port(usb(c.name, c.vid));
    ASSERT_TRUE(entry) << c.name;
    EXPECT_EQ(entry->path, c.name);
    EXPECT_EQ(entry->label, c.label);
    EXPECT_EQ(entry->known, c.known);
    EXPECT_EQ(entry->score, c.score);
  }
}

TEST(DescribePort, OnlyUsbPortsAreListed) {
  for (PortKind kind : {PortKind::kPci, PortKind::kBluetooth, PortKind::kOther}) {
    // This vendor id scores 100 on a USB port, so an empty result here can only come from the
    // kind.
    EnumeratedPort p = usb("/dev/ttyS0", 0x303A);
    p.kind = kind;
    EXPECT_FALSE(describe_port(p));
  }
}

TEST(ListUsbPorts, BestScoreFirstThenPathBytes) {
  // Vendor 0x303A leads, then 0x1A86, then the unknown 0x9999. Equal scores compare by bytes:
  // "COM10" precedes "COM3" because '1' < '3', and lowercase "com1" follows both.
  ListedPorts ports(std::vector<EnumeratedPort>{
      usb("COM3", 0x1A86), usb("com1", 0x1A86), usb("COM10", 0x1A86), usb("Z", 0x9999),
      usb("/dev/ttyUSB9", 0x303A), usb("A", 0x9999)});
  EXPECT_EQ(paths(list_usb_ports(ports)),
            (std::vector<std::string>{"/dev/ttyUSB9", "COM10", "COM3", "com1", "A", "Z"}));
}

TEST(ListUsbPorts, EqualEntriesKeepEnumerationOrder) {
  // Path and score tie, so only the pid tells the two apart; a sort that isn't stable could swap
  // them.
  EnumeratedPort first = usb("/dev/ttyACM0", 0x303A, 1);
  EnumeratedPort second = usb("/dev/ttyACM0", 0x303A, 2);
  ListedPorts ports(std::vector<EnumeratedPort>{first, second});
  auto listed = list_usb_ports(ports);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].pid, 1);
  EXPECT_EQ(listed[1].pid, 2);
}

TEST(ListUsbPorts, FailedEnumerationListsNothing) {
  ListedPorts ports(Error{"no sysfs"});
  EXPECT_TRUE(list_usb_ports(ports).empty());
}

TEST(SerialPortEntryJson, NineKeysInOrderWithNulls) {
  auto entry = describe_port(usb("/dev/ttyACM0", 0x303A, 0x4001));
  ASSERT_TRUE(entry);
  // Ids are written in decimal: 0x303A is 12346 and 0x4001 is 16385.
  const std::string expected =
      "{\"path\":\"/dev/ttyACM0\",\"label\":\"Qorvex USB (ttyACM0)\",\"vid\":12346,\"pid\":16385,"
      "\"serialNumber\":null,\"product\":null,\"manufacturer\":null,\"known\":true,\"score\":100}";
  EXPECT_EQ(to_json(*entry).dump(), expected);
}

}  // namespace
}  // namespace qorvex
