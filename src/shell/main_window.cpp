/*
 * Restores a minimised window before showing it, then raises and activates it.
 */
#include "shell/main_window.h"

#include "shell/web_window.h"

namespace qorvex::shell {

void show_window(WebWindow& main) {
  if (main.isMinimized()) main.showNormal();
  main.show();
  main.raise();
  main.activateWindow();
}

}  // namespace qorvex::shell
