// The allocator policy is process-wide, so this test has a program of its own.
#include "platform/process_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace qorvex {
namespace {

// Takes a block of `bytes` and lets it go, on a thread of its own as a command's worker would.
void use_and_free(std::size_t bytes) {
  std::thread([bytes] {
    std::unique_ptr<char[]> block(new char[bytes]);
    block[0] = block[bytes - 1] = 1;
    // Keeps the compiler from leaving the block out.
    asm volatile("" : : "r"(block.get()) : "memory");
  }).join();
}

TEST(ProcessMemory, LargeBlocksFreedOnWorkerThreadsAreNotKept) {
  unsetenv("GLIBC_TUNABLES");
  return_large_blocks_to_system();
  EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.mmap_threshold=1048576");
  const std::size_t kept_before = mallinfo2().fordblks;
  for (int round = 0; round < 4; ++round) use_and_free(std::size_t{8} << 20);
  EXPECT_LT(mallinfo2().fordblks - kept_before, std::size_t{1} << 20);
}

TEST(ProcessMemory, StartedProcessesGetTheThresholdBesideOtherSettings) {
  struct Case {
    const char* current;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.mmap_threshold=1048576"},
      {"", "glibc.malloc.mmap_threshold=1048576"},
      {"glibc.malloc.tcache_count=0", "glibc.malloc.tcache_count=0:glibc.malloc.mmap_threshold=1048576"},
      {"glibc.malloc.mmap_threshold=65536", "glibc.malloc.mmap_threshold=65536"},
  };
  for (const Case& c : cases) EXPECT_EQ(allocator_settings_for_children(c.current), c.expected) << (c.current ? c.current : "null");
}

}  // namespace
}  // namespace qorvex
