#pragma once

#include "base/result.h"

#include <string>

namespace qorvex {

// A fresh random UUID (version 4) from the operating system's random source, as 36
// lower-case characters.
Result<std::string> random_uuid_v4();

}  // namespace qorvex
