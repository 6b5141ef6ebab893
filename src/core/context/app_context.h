// The application context: everything the shell builds the program from, fixed when the
// program is built. It is made once per process, on the start-up thread, before the
// application object exists.
#pragma once

#include "core/assets/asset_table.h"
#include "core/access/permissions.h"
#include "core/access/policy.h"
#include "core/context/semver.h"
#include "core/context/window_definition.h"
#include "base/result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qorvex {

struct DevServerUrl {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  std::string path;
};

// Strict parse of an absolute http(s) address with a host, an optional port and a path.
Result<DevServerUrl> parse_dev_server_url(std::string_view text);

struct AppSettings {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  std::vector<WindowDefinition> windows;  // "main" only; the quick note is made at run time
  PolicySettings security;
  bool global_script_object = false;
  DevServerUrl dev_server;
  std::string frontend_dist = "../dist";
  std::vector<std::string> icons;
};

struct AppContext {
  AppSettings settings;
  const AssetTable* assets = nullptr;  // constant data of the program
  PackageDescription package;
  CommandPermissionTable permissions;
  // Warnings of the build, logged once the diagnostics log is open (the log does not exist
  // yet while the context is built).
  std::vector<std::string> warnings;
};

// Builds the context. Fails only when a build-time text does not parse (the development
// server address, the version, a window-label pattern).
Result<AppContext> build_app_context(const AssetTable& assets);

}  // namespace qorvex
