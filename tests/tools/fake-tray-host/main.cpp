// Owns the tray manager selection of screen 0 until it is stopped (README.md).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <ctime>
#include <cstdio>

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
  if (XGetSelectionOwner(display, selection) != None) {
    std::fprintf(stderr, "another tray host owns the selection\n");
    return 1;
  }
  const Window host = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, host, CurrentTime);
  if (XGetSelectionOwner(display, selection) != host) {
    std::fprintf(stderr, "could not take the selection\n");
    return 1;
  }

  // Clients that started before the host wait for this announcement to dock.
  XEvent manager{};
  manager.xclient.type = ClientMessage;
  manager.xclient.window = root;
  manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
  manager.xclient.format = 32;
  manager.xclient.data.l[0] = CurrentTime;
  manager.xclient.data.l[1] = long(selection);
  manager.xclient.data.l[2] = long(host);
  XSendEvent(display, root, False, StructureNotifyMask, &manager);
  XFlush(display);

  std::signal(SIGTERM, request_stop);
  std::signal(SIGINT, request_stop);
  std::printf("READY\n");
  std::fflush(stdout);

  // Dock requests and other events are read and dropped; the loop wakes often enough to
  // notice a stop request.
  while (!stop_requested) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    struct timespec pause{0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  XCloseDisplay(display);
  return 0;
}
