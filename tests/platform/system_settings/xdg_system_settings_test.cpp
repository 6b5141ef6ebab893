/*
 * Checks which command opens a settings page for the running desktop. XdgSystemSettings gets its
 * environment through a lookup function, so a test supplies XDG_CURRENT_DESKTOP and PATH as a map.
 * command_for() has to find an executable tool in those folders and returns its full path with the
 * page argument, or an empty command when there is nothing to start. The tools are files in
 * scratch folders and are looked up, not run.
 */
#include "platform/linux/xdg_system_settings.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// A folder of stand-in programs: `executable` ones may be started, the others may not.
void add_program(const fs::path& folder, const std::string& name, bool executable = true) {
  fs::create_directories(folder);
  std::ofstream(folder / name) << "#!/bin/sh\n";
  // The owner's execute bit is what separates the two kinds; the content is the same.
  fs::permissions(folder / name, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

XdgSystemSettings settings_with(std::map<std::string, std::string> env) {
  // The lookup owns its copy of the map, so the returned object stays usable after the caller's
  // map is gone.
  return XdgSystemSettings([env = std::move(env)](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(XdgSystemSettings, FindsTheRunningDesktopsToolOnPath) {
  testing::ScratchDir scratch;
  const fs::path bin = scratch / "bin";
  const fs::path other = scratch / "other";
  add_program(bin, "gnome-control-center");
  add_program(other, "systemsettings");
  add_program(bin, "xfce4-notifyd-config", false);
  // Starts with a folder that does not exist, so the search has to pass over it and go on.
  const std::string path = "/nonexistent:" + bin.string() + ":" + other.string();
  const std::string gnome = (bin / "gnome-control-center").string();
  const std::string kde = (other / "systemsettings").string();

  // An empty command stands for "nothing can be opened", whatever the cause: unknown desktop or
  // page, missing tool, a tool without the execute bit, or no PATH. The page name is translated
  // for the tool: "notifications" becomes kcm_notifications for systemsettings.
  const struct {
    const char* what;
    std::map<std::string, std::string> env;
    std::string page;
    std::vector<std::string> command;
  } cases[] = {
      {"GNOME", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"PATH", path}}, "notifications", {gnome, "notifications"}},
      {"a desktop list, most specific first", {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"PATH", path}}, "notifications", {gnome, "notifications"}},
      {"KDE, named in lower case", {{"XDG_CURRENT_DESKTOP", "kde"}, {"PATH", path}}, "notifications", {kde, "kcm_notifications"}},
      {"a desktop whose tool is not installed", {{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}, {"PATH", path}}, "notifications", {}},
      {"a tool that may not be started", {{"XDG_CURRENT_DESKTOP", "XFCE"}, {"PATH", path}}, "notifications", {}},
      {"a desktop the program does not know", {{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"PATH", path}}, "notifications", {}},
      {"no desktop named", {{"PATH", path}}, "notifications", {}},
      {"no PATH", {{"XDG_CURRENT_DESKTOP", "GNOME"}}, "notifications", {}},
      {"a page the program does not know", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"PATH", path}}, "privacy", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_with(c.env).command_for(c.page), c.command) << c.what;
}

// A relative PATH entry names the working folder, whose files are never started.
TEST(XdgSystemSettings, SearchesOnlyAbsoluteFoldersOfPath) {
  testing::ScratchDir scratch;
  add_program(scratch / "bin", "gnome-control-center");
  // The working folder is moved so that "bin" really leads to an executable tool. Otherwise the
  // empty result would prove nothing. It is shared by the whole process, so it is put back at the
  // end.
  const fs::path was = fs::current_path();
  fs::current_path(scratch.path());
  // In ":bin" the empty first entry traditionally means the working folder too.
  for (const std::string path : {"bin", ":bin", "./bin"})
    EXPECT_EQ(settings_with({{"XDG_CURRENT_DESKTOP", "GNOME"}, {"PATH", path}}).command_for("notifications"),
              std::vector<std::string>{})
        << path;
  fs::current_path(was);
}

}  // namespace
}  // namespace qorvex
