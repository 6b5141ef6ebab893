// The settings tool of the running Linux desktop: the desktop is named by
// XDG_CURRENT_DESKTOP (a colon-separated list, most specific first, such as
// "ubuntu:GNOME"), and its tool must be an executable file in an absolute folder of PATH.
#pragma once

#include "platform/system_settings.h"

#include <functional>
#include <optional>
#include <string>

namespace qorvex {

class XdgSystemSettings final : public SystemSettings {
 public:
  // Reads one environment variable; nullopt when it is not set.
  using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

  // Uses the process environment.
  XdgSystemSettings();
  explicit XdgSystemSettings(EnvLookup env);

  std::vector<std::string> command_for(std::string_view page) const override;

 private:
  std::optional<std::string> find_program(std::string_view program) const;

  EnvLookup env_;
};

}  // namespace qorvex
