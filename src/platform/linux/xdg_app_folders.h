// Application data folders after the XDG base-directory rules.
#pragma once

#include "platform/app_folders.h"

#include <functional>
#include <optional>
#include <string>

namespace qorvex {

// Roaming folder: $XDG_CONFIG_HOME/<identifier>, by default ~/.config/<identifier>.
// Local folder: $XDG_DATA_HOME/<identifier>, by default ~/.local/share/<identifier>.
// An XDG variable that is unset, empty or relative is ignored, as the XDG rules ask;
// the default then needs HOME, which must be set and absolute.
class XdgAppFolders final : public AppFolders {
 public:
  // Reads one environment variable; nullopt when it is not set.
  using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

  // Uses the process environment and the build's application identifier.
  XdgAppFolders();
  XdgAppFolders(EnvLookup env, std::string identifier);

  Result<std::filesystem::path> roaming_data_dir() override;
  Result<std::filesystem::path> local_data_dir() override;

 private:
  Result<std::filesystem::path> resolve(const char* xdg_variable, const char* home_default);

  EnvLookup env_;
  std::string identifier_;
};

}  // namespace qorvex
