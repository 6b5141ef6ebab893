// The transport library (libcurl) is opened on first use rather than with the program.
#pragma once

#include "base/result.h"

namespace qorvex {

// Opens the library once; every later call gives the first call's answer. Fails with the
// loader's reason when the library cannot be opened. Safe from any thread.
Status load_curl_library();

}  // namespace qorvex
