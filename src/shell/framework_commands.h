// The framework commands that pages may call ("module:command"), once the permission table
// has admitted the call: window controls, events, the opener, the clipboard, and through
// DesktopCommands the dialogs, folders, images and launch at log-on.
#pragma once

#include "core/access/permissions.h"
#include "core/dispatch/args.h"
#include "base/result.h"
#include "platform/system_settings.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qorvex::shell {

class DesktopCommands;
class EventHub;
class PageBridge;

class FrameworkCommands {
 public:
  // Hands an admitted address to the desktop's URL handler; false when none took it.
  using UrlOpener = std::function<bool(const QUrl&)>;

  // `open_url` is the desktop's URL handler unless a test hands in its own.
  FrameworkCommands(const CommandPermissionTable& permissions, EventHub& events, DesktopCommands& desktop,
                    UrlOpener open_url = {});

  // Gets the answer of each call once: at once, except for the file dialogs, which answer
  // when the person has chosen while the program goes on.
  using Answer = std::function<void(CommandResult)>;

  void run(const std::string& name, const std::string& args_json, PageBridge& caller,
           std::span<const CommandGrant* const> grants, Answer answer);

  // A link that a page of the window `window_label` followed out of the program, or a new
  // window it asked for: opened by the desktop's handler when the call "opener:open_url"
  // from that window and content would be admitted and its scopes take the address.
  void open_link(const QUrl& url, const std::string& window_label, const CallOrigin& from);

  // The system settings pages ("ms-settings:" addresses) that the opener can show on this
  // desktop, by name ("notifications"); the pages learn them with their window.
  std::vector<std::string> system_settings_pages() const;
  // The desktop's settings tool is the running desktop's unless a test hands in its own.
  void set_system_settings(std::unique_ptr<SystemSettings> settings) { system_settings_ = std::move(settings); }

 private:
  CommandResult run_now(const std::string& name, const ParsedArgs& args, PageBridge& caller,
                        std::span<const CommandGrant* const> grants);
  CommandResult window_command(const std::string& command, const Json& args, PageBridge& caller);
  CommandResult event_command(const std::string& command, const Json& args, PageBridge& caller);
  CommandResult open_url(const Json& args, std::span<const CommandGrant* const> grants);
  CommandResult reveal_item(const Json& args);

  const CommandPermissionTable& permissions_;
  EventHub& events_;
  DesktopCommands& desktop_;
  UrlOpener open_with_desktop_;
  std::unique_ptr<SystemSettings> system_settings_;
};

}  // namespace qorvex::shell
