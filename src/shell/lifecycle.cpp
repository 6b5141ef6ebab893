#include "shell/lifecycle.h"

#include "base/log.h"
#include "shell/main_window.h"
#include "shell/event_hub.h"
#include "shell/shell_state.h"
#include "shell/web_window.h"
#include "core/dispatch/with_args.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

namespace qorvex::shell {
namespace {

constexpr auto kQuitWatchdog = std::chrono::milliseconds(2500);
// How long the watchdog gives the event loop to take its exit request before it ends the
// process itself.
constexpr auto kExitGrace = std::chrono::seconds(3);
constexpr char kTarget[] = "qorvex_lib::shell";
// How long the start's show waits for the page's drawn frame to reach the window.
constexpr auto kStartFrameWait = std::chrono::milliseconds(100);

}  // namespace

ShellLifecycle::ShellLifecycle(ShellState& state, EventHub& events, WebWindow& main, QuitHooks& quit_hooks,
                               LifecycleHooks hooks)
    : state_(state),
      events_(events),
      main_(main),
      quit_hooks_(quit_hooks),
      hooks_(std::move(hooks)),
      quit_flow_(state.quitting, *this) {
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { quit_flow_.on_loop_exit(); });
}

void ShellLifecycle::show_main() { show_window(main_); }

void ShellLifecycle::show_main_for_start() {
  if (state_.background || state_.start_shown.exchange(true)) return;
  // The page's report comes as its frame is made, a frame or two before the engine hands it
  // to the window: shown at once, the window would show an empty page until then.
  main_.after_next_frame(
      [this] {
        if (!main_.on_screen()) show_main();
      },
      kStartFrameWait);
}

void ShellLifecycle::request_quit() { quit_flow_.request(); }

void ShellLifecycle::quit() { quit_flow_.quit(); }

void ShellLifecycle::start_watchdog(std::function<void()> expired) {
  std::thread([expired = std::move(expired)] {
    std::this_thread::sleep_for(kQuitWatchdog);
    expired();
    // A main thread that cannot take the exit request (stuck in a long call) must not keep
    // the process alive.
    std::this_thread::sleep_for(kExitGrace);
    log_record(LogLevel::Warn, "qorvex_lib::shell", "quit watchdog: the process did not end in time and is ended");
    std::_Exit(0);
  }).detach();
}

void ShellLifecycle::release_device_port() { quit_hooks_.release_device_port(); }

void ShellLifecycle::stop_transfers() { quit_hooks_.stop_transfers(); }

void ShellLifecycle::abort_http_work() { quit_hooks_.abort_http_work(); }

void ShellLifecycle::stop_second_starts() {
  QMetaObject::invokeMethod(this, [this] { quit_hooks_.stop_second_starts(); }, Qt::QueuedConnection);
}

void ShellLifecycle::tell_page() { events_.emit_event("app://quit-requested", Json(nullptr), "main"); }

// Safe from any thread: the request reaches the loop as an event.
void ShellLifecycle::end_event_loop() {
  QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void ShellLifecycle::save_window_state() { quit_hooks_.before_exit(); }

bool ShellLifecycle::desktop_has_tray_host() const { return !hooks_.has_tray_host || hooks_.has_tray_host(); }

bool ShellLifecycle::on_close_requested(WebWindow& window) {
  if (state_.quitting.load()) return true;
  if (window.label() != QLatin1String("main")) {
    window.hide();
    return false;
  }
  const bool keep = state_.keep_in_tray.load();
  log_record(LogLevel::Info, kTarget, std::string("main window closed (keep in tray: ") + (keep ? "true" : "false") + ")");
  if (!keep) {
    window.hide();
    request_quit();
    return false;
  }
  // A hidden window comes back only through the tray; without a tray host it would be lost
  // until a second start, so it goes to the taskbar instead.
  if (!desktop_has_tray_host()) {
    if (!std::exchange(told_no_tray_host_, true))
      log_record(LogLevel::Info, kTarget, "this desktop has no tray host: closing the main window minimises it instead of hiding it");
    window.showMinimized();
    return false;
  }
  window.hide();
  if (!state_.hidden_notice_sent.exchange(true)) events_.emit_event("app://hidden-to-tray", Json(nullptr), "main");
  return false;
}

void ShellLifecycle::on_second_instance(const std::vector<std::string>& args) {
  show_main();
  for (const auto& arg : args) {
    if (arg == "--quick-note") {
      if (hooks_.open_quick_note) hooks_.open_quick_note();
      break;
    }
  }
}

void ShellLifecycle::register_commands(Dispatcher& d) {
  d.add({"app_ready", RunOn::Main, [this](const ArgReader&, const CallContext&) -> CommandResult {
           // The first report shows the window, unless the program started in the
           // background or the page's frame already showed it; later reports change nothing.
           bool was_ready = state_.ready.exchange(true);
           if (!was_ready) {
             show_main_for_start();
             if (hooks_.after_start) hooks_.after_start();
           }
           return Json(state_.background);
         }});
  d.add({"app_frame_drawn", RunOn::Main, [this](const ArgReader&, const CallContext&) -> CommandResult {
           // The page has drawn its frame and shows that its pages are on their way while the
           // rest of its start (a long journal read among it) goes on: the person may see it.
           show_main_for_start();
           return Json(state_.background);
         }});
  d.add({"app_show_main", RunOn::Main, [this](const ArgReader&, const CallContext&) -> CommandResult {
           show_main();
           return Json(nullptr);
         }});
  d.add({"app_set_close_behavior", RunOn::Main, [this](const ArgReader& a, const CallContext&) -> CommandResult {
           return with_args(
               [this](bool keep) -> CommandResult {
                 state_.keep_in_tray.exchange(keep);
                 return Json(nullptr);
               },
               a.boolean("keepInTray"));
         }});
  d.add({"app_request_quit", RunOn::Main, [this](const ArgReader&, const CallContext&) -> CommandResult {
           request_quit();
           return Json(nullptr);
         }});
  d.add({"app_quit", RunOn::Main, [this](const ArgReader&, const CallContext&) -> CommandResult {
           quit();
           return Json(nullptr);
         }});
}

}  // namespace qorvex::shell
