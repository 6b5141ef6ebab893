/*
 * Turns shortcut text into key grabs on the X root window and runs the matching callbacks on a
 * background thread. The first registration that parses opens the display and a wake pipe and
 * starts the thread; later ones reuse them. Callers and the thread share the connection and the
 * table of grabs under one mutex, while callbacks run outside it. The destructor releases the
 * grabs, wakes and joins the thread, then closes what it used.
 */
#include "platform/linux/x11_global_shortcuts.h"

#include "base/error_codes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// Xlib defines Status as a macro; the program has a type of that name.
#undef Status
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>

namespace qorvex {
namespace {

// Xlib reports grab conflicts through a process-wide error handler; the handler records
// the error of the request that is being checked (calls are serialised by our mutex).
std::atomic<int> g_last_error{0};
int record_error(Display*, XErrorEvent* event) {
  g_last_error = event->error_code;
  return 0;
}

// Case is dropped for a single character, so "K" and "k" give the same key and Shift counts only
// when the shortcut names it. Longer names must be spelt as Xlib spells them, apart from the
// aliases below; an unknown one gives NoSymbol, which register_shortcut reports as
// kShortcutInvalid.
KeySym keysym_for(const std::string& key) {
  if (key.size() == 1) {
    char c = char(std::tolower(static_cast<unsigned char>(key[0])));
    std::string name(1, c);
    return XStringToKeysym(name.c_str());
  }
  std::string name = key;
  if (name == "Space" || name == "space") return XK_space;
  if (name == "Enter" || name == "Return") return XK_Return;
  if (name == "Esc" || name == "Escape") return XK_Escape;
  return XStringToKeysym(name.c_str());
}

constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

Display* dpy(void* d) { return static_cast<Display*>(d); }

}  // namespace

X11GlobalShortcuts::X11GlobalShortcuts(std::string display_name) : display_name_(std::move(display_name)) {}

X11GlobalShortcuts::~X11GlobalShortcuts() {
  unregister_all();
  // The loop uses the display and the pipe until it returns, so both are closed only after the
  // join. If ensure_open never succeeded there is no thread, and the descriptors are still -1.
  if (thread_.joinable()) {
    char byte = 1;
    (void)!::write(wake_pipe_[1], &byte, 1);
    thread_.join();
  }
  if (display_) XCloseDisplay(dpy(display_));
  for (int fd : wake_pipe_)
    if (fd >= 0) ::close(fd);
}

Status X11GlobalShortcuts::ensure_open() {
  if (display_) return ok_status();
  Display* d = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
  if (!d) return make_error(error_code::kShortcutUnavailable, "no X display to grab keys on");
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    XCloseDisplay(d);
    return make_error(error_code::kShortcutUnavailable, "cannot make a wake pipe");
  }
  display_ = d;
  // Started last, because the loop reads display_ and wake_pipe_ as soon as it runs.
  thread_ = std::thread([this] { event_loop(); });
  return ok_status();
}

Status X11GlobalShortcuts::register_shortcut(const std::string& shortcut, std::function<void()> on_pressed) {
  auto keys = parse_shortcut(shortcut);
  if (!keys) return keys.error_value();
  std::lock_guard lock(mutex_);
  if (grabs_.count(shortcut)) return make_error(error_code::kShortcutBusy, shortcut + " is registered already");
  if (auto open = ensure_open(); !open) return open;
  Display* d = dpy(display_);
  KeySym sym = keysym_for(keys->key);
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (code == 0) return make_error(error_code::kShortcutInvalid, "no key \"" + keys->key + "\" on this keyboard");
  unsigned mods = (keys->ctrl ? ControlMask : 0) | (keys->alt ? Mod1Mask : 0) | (keys->shift ? ShiftMask : 0) |
                  (keys->super ? Mod4Mask : 0);
  Window root = DefaultRootWindow(d);
  auto previous = XSetErrorHandler(record_error);
  g_last_error = 0;
  for (unsigned lock_mods : kLockVariants) XGrabKey(d, code, mods | lock_mods, root, False, GrabModeAsync, GrabModeAsync);
  // XGrabKey only queues a request; a refusal arrives during this round trip, so record_error must
  // stay installed until it returns.
  XSync(d, False);
  int error = g_last_error.exchange(0);
  XSetErrorHandler(previous);
  Grab grab{code, mods, std::move(on_pressed)};
  if (error != 0) {
    // Some of the four grabs may have succeeded although another was refused, so all of them are
    // released.
    ungrab(grab);
    XSync(d, False);
    if (error == BadAccess) return make_error(error_code::kShortcutBusy, shortcut + " is held by another program");
    return make_error(error_code::kShortcutUnavailable, "the X server refused the key grab");
  }
  grabs_[shortcut] = std::move(grab);
  return ok_status();
}

void X11GlobalShortcuts::ungrab(const Grab& grab) {
  Display* d = dpy(display_);
  for (unsigned lock_mods : kLockVariants) XUngrabKey(d, int(grab.keycode), grab.modifiers | lock_mods, DefaultRootWindow(d));
}

Status X11GlobalShortcuts::unregister_shortcut(const std::string& shortcut) {
  std::lock_guard lock(mutex_);
  auto it = grabs_.find(shortcut);
  if (it == grabs_.end()) return ok_status();
  ungrab(it->second);
  // Sends the buffered ungrabs now; otherwise they could wait in Xlib's buffer while the loop
  // sleeps in poll.
  XFlush(dpy(display_));
  grabs_.erase(it);
  return ok_status();
}

bool X11GlobalShortcuts::is_registered(const std::string& shortcut) const {
  std::lock_guard lock(mutex_);
  return grabs_.count(shortcut) > 0;
}

void X11GlobalShortcuts::unregister_all() {
  std::lock_guard lock(mutex_);
  if (!display_) return;
  for (const auto& [name, grab] : grabs_) ungrab(grab);
  XFlush(dpy(display_));
  grabs_.clear();
}

void X11GlobalShortcuts::event_loop() {
  Display* d = dpy(display_);
  const int x_fd = ConnectionNumber(d);
  for (;;) {
    std::vector<std::function<void()>> pressed;
    {
      std::lock_guard lock(mutex_);
      while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != KeyPress) continue;
        // Ctrl+Alt is stored as 4 | 8 = 12. Pressed with Num Lock on (16) it arrives as 28, and
        // clearing the lock bits gives 12 again, which matches the grab.
        unsigned state = event.xkey.state & ~(LockMask | Mod2Mask);
        for (const auto& [name, grab] : grabs_) {
          if (grab.keycode == event.xkey.keycode && grab.modifiers == state) pressed.push_back(grab.on_pressed);
        }
      }
    }
    // Called without the mutex, since a callback that registers or unregisters a shortcut would
    // otherwise deadlock. These are copies, so one may still run just after its shortcut was
    // unregistered.
    for (auto& callback : pressed)
      if (callback) callback();
    pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
  }
}

}  // namespace qorvex
