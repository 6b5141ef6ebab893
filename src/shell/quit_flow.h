// How the process ends, in order: the quit request arms the watchdog, lets go of the device
// port, stops taking second starts and tells the page to save; the page's app_quit, or the
// watchdog 2.5 s later, ends the event loop; when the loop ends, a firmware transfer still
// waiting for the device is told to stop, so the worker running it lets the pool finish,
// and every HTTPS request is stopped, so nothing more is sent and nothing keeps the
// process alive.
// The steps sit behind `QuitSteps`, so a test sees their order without windows or threads.
#pragma once

#include <atomic>
#include <functional>

namespace qorvex::shell {

class QuitSteps {
 public:
  virtual ~QuitSteps() = default;
  // Runs `expired` on a thread of its own 2.5 s from now, and ends the process by force
  // when the event loop has not ended a few seconds after that.
  virtual void start_watchdog(std::function<void()> expired) = 0;
  // Closes the device port unless an exchange holds it for longer than a moment.
  virtual void release_device_port() = 0;
  // Tells a firmware transfer that waits for the device's acknowledgements to give up.
  virtual void stop_transfers() = 0;
  // Ends the running HTTPS requests at once and refuses later ones.
  virtual void abort_http_work() = 0;
  // A later start no longer hands its arguments to this ending process.
  virtual void stop_second_starts() = 0;
  // "app://quit-requested" to the main page, which saves its documents and calls app_quit.
  virtual void tell_page() = 0;
  // Asks the event loop to end with exit code 0; returns at once.
  virtual void end_event_loop() = 0;
  // Writes what the program keeps of its windows.
  virtual void save_window_state() = 0;
};

class QuitFlow {
 public:
  // `quitting` is the shell's flag: set once, never cleared.
  QuitFlow(std::atomic<bool>& quitting, QuitSteps& steps) : quitting_(quitting), steps_(steps) {}

  // The quit request (app_request_quit, the tray's "quit", closing the main window when it
  // does not stay in the tray): the first one runs the steps, later ones do nothing.
  void request();
  // app_quit: the page has saved, or given up saving.
  void quit();
  // The event loop is ending.
  void on_loop_exit();

 private:
  void on_watchdog();

  std::atomic<bool>& quitting_;
  QuitSteps& steps_;
};

}  // namespace qorvex::shell
