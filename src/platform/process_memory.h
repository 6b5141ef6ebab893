// How the process's allocator treats large blocks of memory.
#pragma once

namespace qorvex {

// Documents of megabytes pass through the program now and then (the start's load of every
// document, a patch of a long one), each time on whichever worker thread runs the command.
// Left to itself the allocator keeps such blocks once they are freed, in every thread's pool:
// tens of megabytes, for good, with a year of tasks. After this call a block of 1 MiB or more
// is taken from the system for itself and given back when freed. Call it first thing, before
// any thread starts.
void return_large_blocks_to_system();

}  // namespace qorvex
