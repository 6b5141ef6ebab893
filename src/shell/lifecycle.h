// When the main window shows, what closing a window does, and how the process ends: the
// quit request releases the device port, tells the front end to save, and a watchdog ends
// the process 2.5 s later if the front end never calls app_quit.
#pragma once

#include "core/dispatch/dispatcher.h"
#include "shell/quit_flow.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace qorvex::shell {

class EventHub;
class WebWindow;
struct ShellState;

// The quit steps that reach into the rest of the program. Every one is required: a program
// that leaves one out does not build.
class QuitHooks {
 public:
  virtual ~QuitHooks() = default;
  virtual void release_device_port() = 0;  // nothing to do when there is no device link
  virtual void stop_transfers() = 0;       // a firmware transfer stops waiting
  virtual void abort_http_work() = 0;      // HTTPS requests end now; no later one is sent
  virtual void stop_second_starts() = 0;   // removes the single-instance socket
  virtual void before_exit() = 0;          // e.g. save the window state
};

struct LifecycleHooks {
  std::function<std::string()> open_quick_note;    // empty text: success
  std::function<bool()> has_tray_host;             // absent: the desktop is taken to have one
  std::function<void()> after_start;               // once, at the page's first ready report
};

class ShellLifecycle : public QObject, private QuitSteps {
  Q_OBJECT
 public:
  // `quit_hooks` must outlive the lifecycle.
  ShellLifecycle(ShellState& state, EventHub& events, WebWindow& main, QuitHooks& quit_hooks, LifecycleHooks hooks);

  void show_main();
  // The start's show: once, whether the page's frame is drawn or the page is ready first,
  // and never in a background start. The window goes on the screen once the engine has
  // handed it the page's drawn frame (or after a short wait for it).
  void show_main_for_start();
  // The quit request: at most once per run.
  void request_quit();
  // app_quit: ends the event loop with code 0.
  void quit();
  // A window's close request; returns whether the window may close.
  bool on_close_requested(WebWindow& window);
  void on_second_instance(const std::vector<std::string>& args);

  void register_commands(Dispatcher& dispatcher);

 private:
  bool desktop_has_tray_host() const;

  // The quit flow's steps in the program.
  void start_watchdog(std::function<void()> expired) override;
  void release_device_port() override;
  void stop_transfers() override;
  void abort_http_work() override;
  void stop_second_starts() override;
  void tell_page() override;
  void end_event_loop() override;
  void save_window_state() override;

  ShellState& state_;
  EventHub& events_;
  WebWindow& main_;
  QuitHooks& quit_hooks_;
  LifecycleHooks hooks_;
  QuitFlow quit_flow_;
  bool told_no_tray_host_ = false;
};

}  // namespace qorvex::shell
