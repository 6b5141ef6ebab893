// The desktop's own settings tool, opened at one of its pages, for the settings the program
// cannot change itself (whether it may show notifications). Pages are named as the
// program's front end names them: "notifications".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

class SystemSettings {
 public:
  virtual ~SystemSettings() = default;

  // The command line that opens `page`: the program's full path, then its arguments. Empty
  // when this desktop has no tool the program knows for the page, or the tool is not
  // installed. Nothing is started. Safe to call from any thread.
  virtual std::vector<std::string> command_for(std::string_view page) const = 0;
};

}  // namespace qorvex
