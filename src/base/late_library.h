// A shared library the program opens on first use rather than with the program: opened on its
// own (RTLD_LOCAL), it stays out of the process's global symbol scope. Its entry points are
// forwarded by functions of the program's own, each of which asks `entry` for the library's.
#pragma once

#include "base/result.h"

#include <span>
#include <string>

namespace qorvex {

class LateLibrary {
 public:
  // Opens `name` and checks that it has every one of `entries`. A library that lacks one (older
  // than the program's) is refused as a whole, so that no call reaches an entry it lacks.
  LateLibrary(const char* name, std::span<const char* const> entries);
  LateLibrary(const LateLibrary&) = delete;
  LateLibrary& operator=(const LateLibrary&) = delete;

  // Whether it opened, or the loader's reason / the entry it lacks.
  Status status() const;

  // The library's `name`, as a `Function`. Its callers reach it only once status() is ok,
  // which checked their entry; without the library or the entry the process ends with the
  // reason.
  template <class Function>
  Function* entry(const char* name) const {
    return reinterpret_cast<Function*>(address(name));
  }

 private:
  void* address(const char* name) const;

  std::string name_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace qorvex
