// How the allocator treats large blocks of memory, in this process and the web engine's.
#pragma once

#include <string>

namespace qorvex {

// Documents of megabytes pass through the program now and then (the start's load of every
// document, a patch of a long one), each time on whichever worker thread runs the command, and
// through the page's process as they are handed over. Left to itself the allocator keeps such
// blocks once they are freed, in every thread's pool: tens of megabytes in each process, for
// good, with a year of tasks. After this call a block of 1 MiB or more is taken from the system
// for itself and given back when freed, here and in every process started from here (the web
// engine's processes are programs of their own, which read it from the environment). All of
// them also share two allocator pools among their threads rather than one each. Call it
// first thing, before any thread starts.
void return_large_blocks_to_system();

// Gives the memory the allocator holds free, in every thread's pool, back to the system: the
// many small blocks a large command leaves behind stay below the large-block threshold, and
// the pools keep them for good once freed. Takes a few milliseconds and holds each pool while
// it walks it, so call it off the window's thread and only after large work. Returns whether
// any memory was given back (false where the allocator had nothing to give).
bool give_back_free_memory();

// The allocator settings for started processes: `current` (the environment's, or null) with the
// large-block threshold and the number of pools added, each unless it names its own.
std::string allocator_settings_for_children(const char* current);

}  // namespace qorvex
