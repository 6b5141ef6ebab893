// Bytes from the kernel's random generator (getrandom), the source for ids, nonces and keys
// that needs no crypto library in the process.
#pragma once

#include <cstddef>

namespace qorvex {

// Fills `size` bytes at `out`, waiting at early boot until the generator is seeded, going
// on after a signal or a short read. Returns 0, or the errno the kernel failed with; the
// bytes are then not all random.
int fill_system_random(void* out, std::size_t size);

}  // namespace qorvex
