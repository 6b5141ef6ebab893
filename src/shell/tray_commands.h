// The front end's tray commands: replace the menu, relabel one item, change the tooltip.
#pragma once

#include "core/dispatch/dispatcher.h"

#include <QString>

#include <functional>

namespace qorvex::shell {

class AppTray;
struct ShellState;

// `on_menu` receives the id of a chosen item of a menu the front end installed.
void register_tray_commands(Dispatcher& dispatcher, ShellState& state, AppTray* tray,
                            std::function<void(const QString& id)> on_menu);

}  // namespace qorvex::shell
