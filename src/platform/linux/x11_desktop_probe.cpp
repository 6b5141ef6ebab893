#include "platform/linux/x11_desktop_probe.h"

#include "base/log.h"
#include "platform/linux/screen_saver_library.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
// Xlib defines Status as a macro; the program has a type of that name.
#undef Status

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace qorvex {
namespace {

// Xlib reports protocol errors (a window destroyed between two requests) through one
// process-wide handler whose default ends the process. Ours swallows the errors of the
// probes' own connections, which see them as failed requests, and hands every other error
// to the handler it replaced.
// Never destroyed: the handler may run on the guard's thread while the process exits.
struct QuietDisplays {
  std::mutex mutex;
  std::set<Display*> displays;
  XErrorHandler previous = nullptr;
};
QuietDisplays& quiet_displays() {
  static auto* quiet = new QuietDisplays;
  return *quiet;
}

int on_x_error(Display* display, XErrorEvent* event) {
  QuietDisplays& quiet = quiet_displays();
  XErrorHandler previous;
  {
    std::lock_guard lock(quiet.mutex);
    if (quiet.displays.count(display)) return 0;
    previous = quiet.previous;
  }
  return previous ? previous(display, event) : 0;
}

void quiet_errors_of(Display* display) {
  QuietDisplays& quiet = quiet_displays();
  static std::once_flag installed;
  std::call_once(installed, [&quiet] {
    XErrorHandler previous = XSetErrorHandler(on_x_error);
    std::lock_guard lock(quiet.mutex);
    quiet.previous = previous;
  });
  std::lock_guard lock(quiet.mutex);
  quiet.displays.insert(display);
}

void forget_display(Display* display) {
  QuietDisplays& quiet = quiet_displays();
  std::lock_guard lock(quiet.mutex);
  quiet.displays.erase(display);
}

std::string latin1_to_utf8(const unsigned char* bytes, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct Property {
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> bytes;  // format 8
  std::vector<unsigned long> items;  // format 32
};

// Nothing when the request failed or the window has no such property.
std::optional<Property> read_property(Display* d, Window window, Atom name, Atom type, long max_units) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(d, window, name, 0, max_units, False, type, &actual_type, &actual_format, &count,
                                    &after, &data);
  if (rc != Success) return std::nullopt;
  std::optional<Property> property;
  if (actual_type != None && data) {
    property.emplace();
    property->type = actual_type;
    property->format = actual_format;
    if (actual_format == 8) {
      property->bytes.assign(data, data + count);
    } else if (actual_format == 32) {
      // Xlib hands 32-bit items over as longs.
      const long* longs = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < count; ++i) property->items.push_back(static_cast<unsigned long>(longs[i]) & 0xFFFFFFFFul);
    }
  }
  if (data) XFree(data);
  return property;
}

// The text of a WM_NAME property: Latin-1 STRING, UTF8_STRING, or COMPOUND_TEXT (which
// switches between character sets with escape sequences) and the other encodings Xlib
// knows. Empty when it cannot be converted.
std::string old_title_to_utf8(Display* d, const Property& name, Atom utf8_string) {
  if (name.bytes.empty()) return {};
  if (name.type == XA_STRING) return latin1_to_utf8(name.bytes.data(), name.bytes.size());
  if (name.type == utf8_string) return std::string(name.bytes.begin(), name.bytes.end());
  // Xlib only reads the value.
  XTextProperty text{const_cast<unsigned char*>(name.bytes.data()), name.type, 8, name.bytes.size()};
  char** list = nullptr;
  int count = 0;
  std::string out;
  // Success, or the number of characters it could not convert (each replaced); negative
  // on failure.
  if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= Success && list) {
    for (int i = 0; i < count; ++i) out += list[i];
  }
  if (list) XFreeStringList(list);
  return out;
}

}  // namespace

struct X11DesktopProbe::Connection {
  Display* display = nullptr;
  Window root = None;
  Atom active_window = None;
  Atom wm_pid = None;
  Atom wm_name = None;
  Atom utf8_string = None;
  bool screen_saver = false;
  XScreenSaverInfo* idle_info = nullptr;
  std::atomic<bool> broken{false};

  ~Connection() {
    if (idle_info) XFree(idle_info);
    forget_display(display);
    XCloseDisplay(display);
  }
};

X11DesktopProbe::X11DesktopProbe(std::string display_name) : display_name_(std::move(display_name)) {}

X11DesktopProbe::~X11DesktopProbe() { delete connection_; }

X11DesktopProbe::Connection* X11DesktopProbe::connection() {
  if (connection_ && connection_->broken) {
    delete connection_;
    connection_ = nullptr;
  }
  if (connection_) return connection_;
  Display* d = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
  if (!d) {
    if (!open_failure_logged_) {
      log_record(LogLevel::Warn, "qorvex_lib::guard", "no X display: the focus guard sees no foreground window");
      open_failure_logged_ = true;
    }
    return nullptr;
  }
  quiet_errors_of(d);
  auto* c = new Connection;
  c->display = d;
  // A lost server must not end the process: the connection is marked and opened afresh.
  XSetIOErrorExitHandler(
      d, [](Display*, void* data) { static_cast<Connection*>(data)->broken = true; }, c);
  c->root = DefaultRootWindow(d);
  c->active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  c->wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  c->wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  c->utf8_string = XInternAtom(d, "UTF8_STRING", False);
  if (const auto loaded = load_screen_saver_library(); loaded.ok()) {
    int event_base = 0;
    int error_base = 0;
    c->screen_saver = XScreenSaverQueryExtension(d, &event_base, &error_base);
    if (c->screen_saver) c->idle_info = XScreenSaverAllocInfo();
  } else {
    static std::once_flag logged;
    std::call_once(logged, [&loaded] {
      log_record(LogLevel::Warn, "qorvex_lib::guard", "the focus guard sees no idle time: " + loaded.error());
    });
  }
  connection_ = c;
  open_failure_logged_ = false;
  return connection_;
}

std::optional<uint64_t> X11DesktopProbe::idle_milliseconds() {
  Connection* c = connection();
  if (!c || !c->idle_info) return std::nullopt;
  if (!XScreenSaverQueryInfo(c->display, c->root, c->idle_info)) return std::nullopt;
  return static_cast<uint64_t>(c->idle_info->idle);
}

std::optional<ActiveWindow> X11DesktopProbe::active_window() {
  Connection* c = connection();
  if (!c) return std::nullopt;
  const auto active = read_property(c->display, c->root, c->active_window, XA_WINDOW, 1);
  if (!active || active->items.empty()) return std::nullopt;
  const Window window = active->items.front();
  if (window == None || window == c->root) return std::nullopt;
  ActiveWindow found;
  found.id = window;
  const auto pid = read_property(c->display, window, c->wm_pid, XA_CARDINAL, 1);
  if (pid && !pid->items.empty()) found.pid = static_cast<uint32_t>(pid->items.front());
  return found;
}

std::string X11DesktopProbe::window_title(uint64_t window) {
  Connection* c = connection();
  if (!c || window == 0) return {};
  // Enough for the longest title the guard reads.
  constexpr long kMaxUnits = 1024;
  // Most programs name their windows in _NET_WM_NAME; a program that sets only the older
  // WM_NAME, or leaves _NET_WM_NAME empty or of another type, is named by WM_NAME.
  if (auto name = read_property(c->display, window, c->wm_name, AnyPropertyType, kMaxUnits);
      name && name->type == c->utf8_string && name->format == 8 && !name->bytes.empty()) {
    return std::string(name->bytes.begin(), name->bytes.end());
  }
  auto name = read_property(c->display, window, XA_WM_NAME, AnyPropertyType, kMaxUnits);
  if (!name || name->format != 8) return {};
  return old_title_to_utf8(c->display, *name, c->utf8_string);
}

}  // namespace qorvex
