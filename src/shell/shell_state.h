// State of the shell that commands, window events and the quit watchdog share. The flags
// are atomics because the watchdog and the fallback show read them from other threads.
#pragma once

#include <QAction>
#include <QPointer>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace qorvex::shell {

struct ShellState {
  // The items of the last menu the front end installed, by id (separators are not here).
  std::mutex tray_items_mutex;
  std::map<std::string, QPointer<QAction>> tray_items;

  std::atomic<bool> quitting{false};
  std::atomic<bool> hidden_notice_sent{false};
  std::atomic<bool> ready{false};
  // The start has shown the main window: when the page's frame was drawn, or when the page
  // reported ready, whichever came first. The person sees it once, not again at the other.
  std::atomic<bool> start_shown{false};
  std::atomic<bool> keep_in_tray{false};
  bool background = false;  // set once at start-up from "--background"
};

}  // namespace qorvex::shell
