/*
 * Builds the per-application configuration and data folders from environment variables read
 * through a replaceable lookup function. Both public methods go through one resolver, which tries
 * the XDG variable first and HOME second; it only composes a path and creates nothing on disk.
 */
#include "platform/linux/xdg_app_folders.h"

#include "build_config.h"

#include <cstdlib>
#include <utility>

namespace qorvex {
namespace {

std::optional<std::string> process_env(const char* name) {
  // getenv is safe here: nothing in this program changes its environment after start-up.
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

}  // namespace

XdgAppFolders::XdgAppFolders() : XdgAppFolders(process_env, build::kIdentifier) {}

XdgAppFolders::XdgAppFolders(EnvLookup env, std::string identifier)
    : env_(std::move(env)), identifier_(std::move(identifier)) {}

Result<std::filesystem::path> XdgAppFolders::roaming_data_dir() {
  return resolve("XDG_CONFIG_HOME", ".config");
}

Result<std::filesystem::path> XdgAppFolders::local_data_dir() {
  return resolve("XDG_DATA_HOME", ".local/share");
}

Result<std::filesystem::path> XdgAppFolders::resolve(const char* xdg_variable,
                                                     const char* home_default) {
  if (auto base = env_(xdg_variable); base && !base->empty()) {
    std::filesystem::path dir(*base);
    // With the identifier "app", XDG_CONFIG_HOME=/cfg gives /cfg/app, while a relative "cfg" falls
    // through to HOME=/home/u and gives /home/u/.config/app. The identifier must be relative,
    // because operator/ drops the base before an absolute right side.
    if (dir.is_absolute()) return dir / identifier_;
  }
  const auto home = env_("HOME");
  if (!home || home->empty()) {
    return Error{"the home folder is unknown: HOME is not set"};
  }
  std::filesystem::path home_dir(*home);
  if (!home_dir.is_absolute()) {
    return Error{"the home folder is unknown: HOME is not an absolute path"};
  }
  return home_dir / home_default / identifier_;
}

}  // namespace qorvex
