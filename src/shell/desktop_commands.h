// Framework commands that reach the desktop: file dialogs, well-known folders, the
// clipboard's image and the images it hands out, launch at log-on.
#pragma once

#include "core/files/file_grants.h"
#include "base/result.h"
#include "shell/file_dialogs.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <map>
#include <string>

class QWidget;

namespace qorvex {
class EventSink;
class GlobalShortcuts;
class LaunchAtLogon;
}

namespace qorvex::shell {

class DesktopCommands {
 public:
  DesktopCommands(const LaunchAtLogon* logon, GlobalShortcuts* shortcuts, EventSink& events)
      : logon_(logon), shortcuts_(shortcuts), events_(events) {}

  // "dialog:open" and "dialog:save": false for any other name. The dialog opens over
  // `parent` and `answer` gets the person's choice once it is made (FileDialogs).
  bool open_dialog(const std::string& module, const std::string& command, const Json& args, QWidget* parent,
                   FileDialogs::Answer answer);
  // Handles "path:*", "image:*", "resources:close", "clipboard:read_image",
  // "autostart:*" and "global_shortcut:*"; returns nullopt for any other name.
  // `caller_label` is the calling window, which receives the shortcut's presses as
  // "shortcut://pressed" events.
  std::optional<CommandResult> run(const std::string& module, const std::string& command, const Json& args,
                                   const std::string& caller_label);

  // Files picked in the open and save dialogs become readable or writable for the file
  // commands (FileGrants); without grants the dialogs grant nothing.
  void set_file_grants(FileGrants* grants) { dialogs_.set_file_grants(grants); }
  // The program's own data folder, which "AppData" names; unknown until it is set.
  void set_app_data_dir(std::filesystem::path dir) { app_data_dir_ = std::move(dir); }

 private:
  CommandResult resolve_directory(const Json& args);
  CommandResult image(const std::string& command, const Json& args);
  CommandResult read_clipboard_image();
  CommandResult autostart(const std::string& command);
  CommandResult global_shortcut(const std::string& command, const Json& args, const std::string& caller_label);

  const LaunchAtLogon* logon_;
  GlobalShortcuts* shortcuts_;
  EventSink& events_;
  FileDialogs dialogs_;
  std::filesystem::path app_data_dir_;
  std::map<std::uint32_t, QImage> images_;  // handed-out images by resource id
  std::uint32_t next_rid_ = 1;
};

}  // namespace qorvex::shell
