// Global shortcuts on X11: key grabs on the root window of a connection of our own, served
// by a thread that waits for key presses. Each combination is grabbed with and without
// Caps Lock and Num Lock, so the lock keys do not stop it.
#pragma once

#include "platform/global_shortcuts.h"

#include <map>
#include <mutex>
#include <thread>

namespace qorvex {

class X11GlobalShortcuts final : public GlobalShortcuts {
 public:
  // `display_name` empty: $DISPLAY.
  explicit X11GlobalShortcuts(std::string display_name = {});
  ~X11GlobalShortcuts() override;
  X11GlobalShortcuts(const X11GlobalShortcuts&) = delete;
  X11GlobalShortcuts& operator=(const X11GlobalShortcuts&) = delete;

  Status register_shortcut(const std::string& shortcut, std::function<void()> on_pressed) override;
  Status unregister_shortcut(const std::string& shortcut) override;
  bool is_registered(const std::string& shortcut) const override;
  void unregister_all() override;

 private:
  struct Grab {
    unsigned keycode;
    unsigned modifiers;
    std::function<void()> on_pressed;
  };
  Status ensure_open();
  void event_loop();
  void ungrab(const Grab& grab);

  std::string display_name_;
  void* display_ = nullptr;  // Display*, kept out of the header
  int wake_pipe_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;  // guards grabs_ and every Xlib call
  std::map<std::string, Grab> grabs_;
};

}  // namespace qorvex
