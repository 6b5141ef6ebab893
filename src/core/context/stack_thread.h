// Runs a function on a fresh thread with a stack of the given size and waits for it.
// The application context is built this way, on an 8 MiB stack, before the application
// object exists.
#pragma once

#include "base/result.h"

#include <cstddef>
#include <functional>

namespace qorvex {

inline constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;

// Returns an error only when the thread cannot be started.
Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace qorvex
