// The allocator policy is process-wide, so this test has a program of its own.
#include "platform/process_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
  EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.mmap_threshold=1048576:glibc.malloc.arena_max=2");
  const std::size_t kept_before = mallinfo2().fordblks;
  for (int round = 0; round < 4; ++round) use_and_free(std::size_t{8} << 20);
  EXPECT_LT(mallinfo2().fordblks - kept_before, std::size_t{1} << 20);
}

// Threads that allocate at the same time share the two pools instead of getting one each.
TEST(ProcessMemory, ThreadsShareTwoPools) {
  unsetenv("GLIBC_TUNABLES");
  return_large_blocks_to_system();
  constexpr int kThreads = 8;
  std::latch all_allocated(kThreads);
  std::latch counted(1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      std::unique_ptr<char[]> block(new char[4096]);
      block[0] = 1;
      asm volatile("" : : "r"(block.get()) : "memory");
      all_allocated.count_down();
      counted.wait();
    });
  }
  all_allocated.wait();
  char* report = nullptr;
  std::size_t report_size = 0;
  FILE* out = open_memstream(&report, &report_size);
  ASSERT_NE(out, nullptr);
  malloc_info(0, out);
  std::fclose(out);
  const std::string text(report, report_size);
  std::free(report);
  counted.count_down();
  for (auto& thread : threads) thread.join();
  int pools = 0;
  for (std::size_t at = text.find("<heap nr="); at != std::string::npos; at = text.find("<heap nr=", at + 1)) ++pools;
  EXPECT_LE(pools, 2) << text.substr(0, 400);
}

// The process's private memory in KiB, as the system counts it.
std::size_t private_kib() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::size_t total = 0;
  for (std::string line; std::getline(rollup, line);) {
    if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
      total += std::stoul(line.substr(line.find(':') + 1));
  }
  return total;
}

// A large command leaves many small blocks, each below the large-block threshold, free in its
// worker's pool; the pool keeps their pages until they are given back.
TEST(ProcessMemory, SmallBlocksFreedOnAWorkerAreGivenBackOnRequest) {
  constexpr std::size_t kBlocks = 64 * 1024;
  constexpr std::size_t kBlock = 512;  // 32 MiB in all
  std::thread([] {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
      blocks.emplace_back(new char[kBlock]);
      std::memset(blocks.back().get(), 1, kBlock);
    }
    // The last block keeps the pool's top from shrinking on its own.
    blocks.erase(blocks.begin(), blocks.end() - 1);
    static std::unique_ptr<char[]> kept;
    kept = std::move(blocks.back());
  }).join();
  const std::size_t kept = private_kib();
  EXPECT_TRUE(give_back_free_memory());
  EXPECT_LT(private_kib() + 16 * 1024, kept) << "at least 16 of the 32 MiB freed are given back";
}

TEST(ProcessMemory, StartedProcessesGetTheThresholdAndPoolsBesideOtherSettings) {
  struct Case {
    const char* current;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.mmap_threshold=1048576:glibc.malloc.arena_max=2"},
      {"", "glibc.malloc.mmap_threshold=1048576:glibc.malloc.arena_max=2"},
      {"glibc.malloc.tcache_count=0", "glibc.malloc.tcache_count=0:glibc.malloc.mmap_threshold=1048576:glibc.malloc.arena_max=2"},
      {"glibc.malloc.mmap_threshold=65536", "glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2"},
      {"glibc.malloc.arena_max=8", "glibc.malloc.arena_max=8:glibc.malloc.mmap_threshold=1048576"},
      {"glibc.malloc.arena_max=8:glibc.malloc.mmap_threshold=65536", "glibc.malloc.arena_max=8:glibc.malloc.mmap_threshold=65536"},
  };
  for (const Case& c : cases) EXPECT_EQ(allocator_settings_for_children(c.current), c.expected) << (c.current ? c.current : "null");
}

// A threshold the person set keeps the program's own off this process, yet the engine's
// processes still get their pools.
TEST(ProcessMemory, AThresholdOfThePersonsOwnStillGivesStartedProcessesTheirPools) {
  setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=65536", 1);
  return_large_blocks_to_system();
  EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2");
  unsetenv("GLIBC_TUNABLES");
}

}  // namespace
}  // namespace qorvex
