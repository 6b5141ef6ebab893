// The X screen-saver extension's client library (libXss), which only the focus guard's idle
// time uses, is opened on first use rather than with the program.
#pragma once

#include "base/result.h"

namespace qorvex {

// Opens the library once; every later call gives the first call's answer. Fails with the
// loader's reason when the library cannot be opened, or names the entry it lacks. Safe from
// any thread.
Status load_screen_saver_library();

}  // namespace qorvex
