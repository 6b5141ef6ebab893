#include "platform/linux/xdg_system_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace qorvex {
namespace {

std::optional<std::string> process_env(const char* name) {
  // getenv is safe here: nothing in this program changes its environment after start-up.
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

// The desktops whose settings tool the program knows, by the name XDG_CURRENT_DESKTOP
// gives them. A desktop may be listed more than once: the first tool installed wins.
struct Tool {
  std::string_view desktop;
  std::string_view page;
  std::string_view program;
  std::string_view argument;  // empty: the tool opens at the page by itself
};

constexpr Tool kTools[] = {
    {"GNOME", "notifications", "gnome-control-center", "notifications"},
    {"Unity", "notifications", "gnome-control-center", "notifications"},
    {"Budgie", "notifications", "budgie-control-center", "notifications"},
    {"KDE", "notifications", "systemsettings", "kcm_notifications"},
    {"KDE", "notifications", "systemsettings5", "kcm_notifications"},
    {"X-Cinnamon", "notifications", "cinnamon-settings", "notifications"},
    {"XFCE", "notifications", "xfce4-notifyd-config", ""},
    {"MATE", "notifications", "mate-notification-properties", ""},
};

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

XdgSystemSettings::XdgSystemSettings() : XdgSystemSettings(process_env) {}

XdgSystemSettings::XdgSystemSettings(EnvLookup env) : env_(std::move(env)) {}

std::vector<std::string> XdgSystemSettings::command_for(std::string_view page) const {
  const auto desktops = env_("XDG_CURRENT_DESKTOP");
  if (!desktops) return {};
  for (std::string_view desktop : split(*desktops, ':')) {
    for (const Tool& tool : kTools) {
      if (!same_name(tool.desktop, desktop) || tool.page != page) continue;
      auto program = find_program(tool.program);
      if (!program) continue;
      std::vector<std::string> command{std::move(*program)};
      if (!tool.argument.empty()) command.emplace_back(tool.argument);
      return command;
    }
  }
  return {};
}

// Only absolute folders of PATH are searched: an empty or relative entry would name the
// working folder, whose files the program does not start.
std::optional<std::string> XdgSystemSettings::find_program(std::string_view program) const {
  const auto path = env_("PATH");
  if (!path) return std::nullopt;
  for (std::string_view folder : split(*path, ':')) {
    if (folder.empty() || folder.front() != '/') continue;
    std::string candidate(folder);
    if (candidate.back() != '/') candidate += '/';
    candidate += program;
    if (executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace qorvex
