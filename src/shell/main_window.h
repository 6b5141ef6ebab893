// Showing a program window: unminimised, shown, raised and given the keyboard focus.
#pragma once

namespace qorvex::shell {

class WebWindow;

void show_window(WebWindow& main);

}  // namespace qorvex::shell
