// Launch at log-on. On Linux this is an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<identifier>.desktop) that starts the program with
// "--background".
#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qorvex {

class LaunchAtLogon {
 public:
  // `autostart_dir` is the folder of autostart entries; `program` the program's path.
  LaunchAtLogon(std::filesystem::path autostart_dir, std::string identifier, std::string product_name,
                std::filesystem::path program, std::vector<std::string> args);

  // The folder of the current user's autostart entries.
  static Result<std::filesystem::path> default_dir();

  Result<bool> is_enabled() const;
  Status enable() const;
  Status disable() const;

  // The entry's text (also used by tests).
  std::string entry_text() const;

 private:
  std::filesystem::path entry_path() const;

  std::filesystem::path dir_;
  std::string identifier_;
  std::string product_name_;
  std::filesystem::path program_;
  std::vector<std::string> args_;
};

// Quotes one argument for the Exec key of a desktop entry.
std::string quote_exec_argument(const std::string& arg);

}  // namespace qorvex
