#include "platform/process_memory.h"

#include <malloc.h>

namespace qorvex {

void return_large_blocks_to_system() {
  // A threshold set by hand also stops the allocator from raising it (and the amount it keeps
  // at the top of each pool) after every large block freed, which is what kept the memory.
  constexpr int kLargeBlock = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}

}  // namespace qorvex
