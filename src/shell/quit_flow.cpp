#include "shell/quit_flow.h"

#include "base/log.h"

namespace qorvex::shell {

void QuitFlow::request() {
  if (quitting_.exchange(true)) return;
  log_record(LogLevel::Info, "qorvex_lib::shell", "quit requested");
  // The watchdog starts first: whatever the steps below wait for, the process ends on time.
  steps_.start_watchdog([this] { on_watchdog(); });
  steps_.release_device_port();
  steps_.stop_second_starts();
  steps_.tell_page();
}

void QuitFlow::on_watchdog() {
  steps_.release_device_port();
  steps_.end_event_loop();
}

void QuitFlow::quit() {
  quitting_.exchange(true);
  steps_.release_device_port();
  steps_.end_event_loop();
}

// Only now is a transfer stopped: the page can no longer take its answer, so what it keeps
// of the update (its journal) stays as it last wrote it, and the next start settles it.
// The same holds for its HTTPS requests.
void QuitFlow::on_loop_exit() {
  steps_.save_window_state();
  steps_.stop_transfers();
  steps_.abort_http_work();
  steps_.release_device_port();
}

}  // namespace qorvex::shell
