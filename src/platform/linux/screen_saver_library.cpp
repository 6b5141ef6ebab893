// The screen-saver extension's library is opened when the focus guard first asks for the idle
// time, not when the program starts: nothing before the window's page needs it, and every
// library linked to the program is loaded and searched for symbols before its first line
// runs. Opened on its own (RTLD_LOCAL), it stays out of the process's global symbol scope;
// the X library it calls into is the one the process has already.
//
// The entry points below are the ones the program calls, each forwarding to the library's own.
#include "platform/linux/screen_saver_library.h"

#include "base/late_library.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

// Xlib's result type is a macro; the program has a type of that name.
using XStatus = Status;
#undef Status

namespace qorvex {
namespace {

constexpr const char* kLibraryName = "libXss.so.1";

// Every entry point forwarded below: a library that lacks one is refused as a whole when
// opened, so that no call reaches an entry the library does not have.
constexpr const char* kEntries[] = {"XScreenSaverQueryExtension", "XScreenSaverAllocInfo", "XScreenSaverQueryInfo"};

// Never destroyed: the guard's thread may still call a forwarder while the process exits.
const LateLibrary& library() {
  static const LateLibrary* opened = new LateLibrary(kLibraryName, kEntries);
  return *opened;
}

}  // namespace

Status load_screen_saver_library() { return library().status(); }

}  // namespace qorvex

using qorvex::library;

// The probe calls nothing here before load_screen_saver_library has succeeded, which checked
// every entry above, so a call never gets here without the library or its entry.
#define QORVEX_XSS_ENTRY(name) static auto* const real = library().entry<decltype(::name)>(#name)

extern "C" {

Bool XScreenSaverQueryExtension(Display* display, int* event_base, int* error_base) {
  QORVEX_XSS_ENTRY(XScreenSaverQueryExtension);
  return real(display, event_base, error_base);
}

XScreenSaverInfo* XScreenSaverAllocInfo() {
  QORVEX_XSS_ENTRY(XScreenSaverAllocInfo);
  return real();
}

XStatus XScreenSaverQueryInfo(Display* display, Drawable drawable, XScreenSaverInfo* info) {
  QORVEX_XSS_ENTRY(XScreenSaverQueryInfo);
  return real(display, drawable, info);
}

}  // extern "C"
