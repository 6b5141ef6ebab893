/*
 * Opens a shared library at construction, checks it for the required entry points and hands out
 * their addresses; a failed check leaves a null handle and a reason in error_, which status() and
 * address() both go by.
 */
#include "base/late_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace qorvex {

LateLibrary::LateLibrary(const char* name, std::span<const char* const> entries) : name_(name) {
  // RTLD_NOW makes unresolved functions fail here, with a reason, instead of at a later call.
  handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = "cannot load " + name_ + ": " + (why != nullptr ? why : "unknown error");
    return;
  }
  for (const char* entry : entries) {
    if (dlsym(handle_, entry) != nullptr) continue;
    error_ = name_ + " has no " + entry + ": it is older than the program needs";
    dlclose(handle_);
    handle_ = nullptr;
    return;
  }
}

Status LateLibrary::status() const {
  if (handle_ == nullptr) return Error{error_};
  return ok_status();
}

void* LateLibrary::address(const char* name) const {
  void* found = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
  if (found == nullptr) {
    std::fprintf(stderr, "Qorvex: %s\n", handle_ == nullptr ? error_.c_str() : (name_ + " has no " + name).c_str());
    std::abort();
  }
  return found;
}

}  // namespace qorvex
