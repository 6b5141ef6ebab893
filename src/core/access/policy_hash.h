// A hash source that a served page's content security policy must carry.
#pragma once

#include <cstdint>
#include <string_view>

namespace qorvex {

struct PolicyHash { enum class Kind : uint8_t { Script = 0, Style = 1 }; Kind kind; std::string_view source; };

}  // namespace qorvex
