// Framework commands that reach the desktop: file dialogs, well-known folders, the
// clipboard's image and the images it hands out, launch at log-on.
#pragma once

#include "core/util/result.h"

#include <QImage>

#include <map>
#include <string>

class QWidget;

namespace qorvex {
class LaunchAtLogon;
}

namespace qorvex::shell {

class DesktopCommands {
 public:
  explicit DesktopCommands(const LaunchAtLogon* logon) : logon_(logon) {}

  // Handles "dialog:*", "path:*", "image:*", "resources:close", "clipboard:read_image" and
  // "autostart:*"; returns nullopt for any other name.
  std::optional<CommandResult> run(const std::string& module, const std::string& command, const Json& args,
                                   QWidget* parent);

 private:
  CommandResult dialog(const std::string& command, const Json& args, QWidget* parent);
  CommandResult resolve_directory(const Json& args);
  CommandResult image(const std::string& command, const Json& args);
  CommandResult read_clipboard_image();
  CommandResult autostart(const std::string& command);

  const LaunchAtLogon* logon_;
  std::map<std::uint32_t, QImage> images_;  // handed-out images by resource id
  std::uint32_t next_rid_ = 1;
};

}  // namespace qorvex::shell
