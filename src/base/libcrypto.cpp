#include "base/libcrypto.h"

#include "base/late_library.h"

#include <array>

namespace qorvex {
namespace {

constexpr const char* kLibraryName = "libcrypto.so.3";

constexpr const char* kEntryNames[] = {
#define QORVEX_LIBCRYPTO_ENTRY_NAME(name) #name,
    QORVEX_LIBCRYPTO_ENTRIES(QORVEX_LIBCRYPTO_ENTRY_NAME)
#undef QORVEX_LIBCRYPTO_ENTRY_NAME
};
constexpr std::size_t kEntryCount = std::size(kEntryNames);

// The library's entries, all found, or all null with the reason in `late`. Never destroyed: a
// forwarder may still be called while the process exits.
struct Library {
  LateLibrary late{kLibraryName, kEntryNames};
  std::array<void*, kEntryCount> entries{};

  Library() {
    if (!late.status()) return;
    for (std::size_t i = 0; i < kEntryCount; ++i) entries[i] = reinterpret_cast<void*>(late.entry<void()>(kEntryNames[i]));
  }
};

const Library& library() {
  static const Library* opened = new Library;
  return *opened;
}

}  // namespace

Status load_libcrypto() { return library().late.status(); }

namespace libcrypto {

void* address(Entry entry) { return library().entries[static_cast<std::size_t>(entry)]; }

}  // namespace libcrypto
}  // namespace qorvex
