// Per-user protection of small secrets at rest.
#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace qorvex {

// Turns plaintext into an opaque blob that only the same user on the same machine can
// turn back, and back again. `entropy` is a second secret the caller supplies: a blob
// protected with one entropy is refused with any other. Protection never asks the user
// anything.
//
// Promises of every implementation:
// - the blob is longer than the plaintext, also for empty plaintext;
// - a blob changed in any way after protection is refused, never silently misread;
// - errors read "SECRET_PROTECT_FAILED: <detail>" and "SECRET_UNPROTECT_FAILED: <detail>".
// Safe to call from several threads at once. Abstract so the vault can be tested with a
// fake.
class DataProtector {
 public:
  virtual ~DataProtector() = default;

  virtual Result<std::string> protect(std::string_view plain, std::string_view entropy) = 0;
  virtual Result<std::string> unprotect(std::string_view blob, std::string_view entropy) = 0;
};

}  // namespace qorvex
