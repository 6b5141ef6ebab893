// What every window's page bridge reaches: the command dispatcher, the permission table of
// the framework commands, the event hub and the framework commands themselves.
#pragma once

namespace qorvex {
class Dispatcher;
struct CommandPermissionTable;
}  // namespace qorvex

namespace qorvex::shell {

class EventHub;
class FrameworkCommands;

struct ShellServices {
  Dispatcher& dispatcher;
  const CommandPermissionTable& permissions;
  EventHub& events;
  FrameworkCommands& framework;
};

}  // namespace qorvex::shell
