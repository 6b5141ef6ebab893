// The application commands of the shell: the front end reports ready, asks for the main
// window to be shown.
#pragma once

#include "core/commands/dispatcher.h"

namespace qorvex::shell {

class WebWindow;
struct ShellState;

// Shows the main window, brings it to the front and gives it focus.
void show_main_window(WebWindow& main);

void register_app_commands(Dispatcher& dispatcher, ShellState& state, WebWindow& main);

}  // namespace qorvex::shell
