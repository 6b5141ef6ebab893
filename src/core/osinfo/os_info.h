// Facts about the machine the program runs on, for the front end's settings page, the
// device hub, pairing (the host name names the computer) and the self-test report.
#pragma once

#include "base/result.h"
#include "platform/file_system.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

struct OsInfo {
  std::string platform;  // "linux"
  std::string name;      // the distribution's pretty name, "Debian GNU/Linux 12 (bookworm)"
  std::uint32_t build = 0;  // the Windows build number; 0 on any other system
  bool windows11 = false;
  std::string hostname;
  std::string arch;  // the kernel's machine name, "x86_64" or "aarch64"
  bool material = false;  // whether windows can show the system backdrop material
};

// Where collect_os_info looks. `root` holds "etc/os-release" (or "usr/lib/os-release");
// the other two are the machine's names, empty when unknown.
struct OsFacts {
  std::filesystem::path root = "/";
  std::string hostname;
  std::string machine;
};

// Reads this machine's facts: "/" as root, gethostname() and uname().
OsFacts current_os_facts();

// Builds the record, reading os-release through `files`; never fails. A missing or
// unreadable os-release gives the name "Linux", an empty or blank host name "Linux PC".
// Texts that are not valid UTF-8 are repaired so the record always serialises.
OsInfo collect_os_info(FileSystem& files);
OsInfo collect_os_info(FileSystem& files, const OsFacts& facts);

// The value of PRETTY_NAME, else NAME, in os-release text (shell-style quoting undone);
// nullopt when neither is present and not empty.
std::optional<std::string> os_release_name(std::string_view os_release);

// The record as a JSON object with its keys in field order.
Json to_json(const OsInfo& info);

}  // namespace qorvex
