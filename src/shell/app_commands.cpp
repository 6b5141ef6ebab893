/*
 * Brings the main window to the user, either on the page's first ready report or on request. Both
 * commands run on the main thread, where the window may be touched.
 */
#include "shell/app_commands.h"

#include "shell/shell_state.h"
#include "shell/web_window.h"

namespace qorvex::shell {

void show_main_window(WebWindow& main) {
  // show() alone would leave a minimized window minimized.
  if (main.isMinimized()) main.showNormal();
  main.show();
  main.raise();
  main.activateWindow();
}

// The commands keep references to `state` and `main`, so both must outlive their use.
void register_app_commands(Dispatcher& dispatcher, ShellState& state, WebWindow& main) {
  dispatcher.add({"app_ready", RunOn::Main, [&state, &main](const ArgReader&, const CallContext&) -> CommandResult {
                    // The first report shows the window, unless the program started in the
                    // background; later reports change nothing.
                    bool first = !state.ready.exchange(true);
                    if (first && !state.background) show_main_window(main);
                    // Later reports get this same answer.
                    return Json(state.background);
                  }});
  dispatcher.add({"app_show_main", RunOn::Main, [&main](const ArgReader&, const CallContext&) -> CommandResult {
                    show_main_window(main);
                    return Json(nullptr);
                  }});
}

}  // namespace qorvex::shell
