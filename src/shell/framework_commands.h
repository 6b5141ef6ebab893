// The framework commands that pages may call ("module:command"), once the permission table
// has admitted the call: window controls, events, the opener, the clipboard, and through
// DesktopCommands the dialogs, folders, images and launch at log-on.
#pragma once

#include "core/access/permissions.h"
#include "base/result.h"

#include <QUrl>

#include <span>
#include <string>

namespace qorvex::shell {

class DesktopCommands;
class EventHub;
class PageBridge;

class FrameworkCommands {
 public:
  FrameworkCommands(const CommandPermissionTable& permissions, EventHub& events, DesktopCommands& desktop);

  CommandResult run(const std::string& name, const std::string& args_json, PageBridge& caller,
                    std::span<const CommandGrant* const> grants);

  // A link the page followed out of the program: opened by the desktop's handler when the
  // opener's global scope admits it.
  void open_link(const QUrl& url);

 private:
  CommandResult window_command(const std::string& command, const Json& args, PageBridge& caller);
  CommandResult event_command(const std::string& command, const Json& args, PageBridge& caller);
  CommandResult open_url(const Json& args, std::span<const CommandGrant* const> grants);
  CommandResult reveal_item(const Json& args);

  const CommandPermissionTable& permissions_;
  EventHub& events_;
  DesktopCommands& desktop_;
};

}  // namespace qorvex::shell
