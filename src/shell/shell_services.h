// What every window's page bridge reaches: the command dispatcher, the permission table of
// the framework commands, the event hub, the framework commands themselves and the tickets of
// large answers (none: every answer goes over the channel).
#pragma once

namespace qorvex {
class AnswerTickets;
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
  AnswerTickets* tickets = nullptr;
};

}  // namespace qorvex::shell
