// The screen-saver extension's library is opened when the focus guard first asks for the idle
// time, not when the program starts: nothing before the window's page needs it, and every
// library linked to the program is loaded and searched for symbols before its first line
// runs. Opened on its own (RTLD_LOCAL), it stays out of the process's global symbol scope;
// the X library it calls into is the one the process has already.
//
// The entry points below are the ones the program calls, each forwarding to the library's own.
#include "platform/linux/screen_saver_library.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Xlib's result type is a macro; the program has a type of that name.
using XStatus = Status;
#undef Status

namespace qorvex {
namespace {

constexpr const char* kLibraryName = "libXss.so.1";

struct Library {
  void* handle = nullptr;
  std::string error;
};

// Every entry point forwarded below: a library that lacks one is refused as a whole when
// opened, so that no call reaches an entry the library does not have.
constexpr const char* kEntries[] = {"XScreenSaverQueryExtension", "XScreenSaverAllocInfo", "XScreenSaverQueryInfo"};

const Library& library() {
  static const Library opened = [] {
    Library lib;
    lib.handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (lib.handle == nullptr) {
      const char* why = dlerror();
      lib.error = std::string("cannot load ") + kLibraryName + ": " + (why != nullptr ? why : "unknown error");
      return lib;
    }
    for (const char* name : kEntries) {
      if (dlsym(lib.handle, name) != nullptr) continue;
      lib.error = std::string(kLibraryName) + " has no " + name;
      dlclose(lib.handle);
      lib.handle = nullptr;
      break;
    }
    return lib;
  }();
  return opened;
}

// The probe calls nothing here before load_screen_saver_library has succeeded, which checked
// every entry above, so a call never gets here without the library or its entry.
template <class Function>
Function* entry(const char* name) {
  void* found = library().handle != nullptr ? dlsym(library().handle, name) : nullptr;
  if (found == nullptr) {
    std::fprintf(stderr, "Qorvex: %s\n", library().handle == nullptr ? library().error.c_str()
                                                                     : (std::string(kLibraryName) + " has no " + name).c_str());
    std::abort();
  }
  return reinterpret_cast<Function*>(found);
}

}  // namespace

Status load_screen_saver_library() {
  if (library().handle == nullptr) return Error{library().error};
  return ok_status();
}

}  // namespace qorvex

using qorvex::entry;

#define QORVEX_XSS_ENTRY(name) static auto* const real = entry<decltype(::name)>(#name)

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
