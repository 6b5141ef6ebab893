#include "base/libcrypto.h"

#include <dlfcn.h>

#include <array>
#include <string>

namespace qorvex {
namespace {

constexpr const char* kLibraryName = "libcrypto.so.3";

constexpr const char* kEntryNames[] = {
#define QORVEX_LIBCRYPTO_ENTRY_NAME(name) #name,
    QORVEX_LIBCRYPTO_ENTRIES(QORVEX_LIBCRYPTO_ENTRY_NAME)
#undef QORVEX_LIBCRYPTO_ENTRY_NAME
};
constexpr std::size_t kEntryCount = std::size(kEntryNames);

struct Library {
  std::array<void*, kEntryCount> entries{};  // all set, or all null with `error` said
  std::string error;
};

// A library older than the program's may lack an entry: it is then refused as a whole, so
// that each feature fails with the reason rather than with one of its steps.
const Library& library() {
  static const Library opened = [] {
    Library lib;
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      lib.error = std::string("cannot load ") + kLibraryName + ": " + (why != nullptr ? why : "unknown error");
      return lib;
    }
    for (std::size_t i = 0; i < kEntryCount; ++i) {
      lib.entries[i] = dlsym(handle, kEntryNames[i]);
      if (lib.entries[i] != nullptr) continue;
      lib.error = std::string(kLibraryName) + " has no " + kEntryNames[i] + ": it is older than the program needs";
      lib.entries.fill(nullptr);
      dlclose(handle);
      break;
    }
    return lib;
  }();
  return opened;
}

}  // namespace

Status load_libcrypto() {
  if (!library().error.empty()) return Error{library().error};
  return ok_status();
}

namespace libcrypto {

void* address(Entry entry) { return library().entries[static_cast<std::size_t>(entry)]; }

}  // namespace libcrypto
}  // namespace qorvex
