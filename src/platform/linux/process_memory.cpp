#include "platform/process_memory.h"

#include <malloc.h>

#include <cstdlib>
#include <string_view>

namespace qorvex {
namespace {

constexpr int kLargeBlock = 1 << 20;
constexpr std::string_view kThresholdSetting = "glibc.malloc.mmap_threshold";
constexpr std::string_view kPoolsSetting = "glibc.malloc.arena_max";
// The web engine's processes run a score of threads each (the page's, its compositor's,
// raster and compiler workers), and each thread that allocates may get a pool of its own that
// keeps what it frees: about 5 MiB of a page process's 30 once the window is up. Two pools
// hold that to about a third. The program's own process is alike: the commands' and the
// network's workers beside the engine's threads (about 1 MiB less idle with two).
constexpr int kPools = 2;
constexpr const char* kSettingsVariable = "GLIBC_TUNABLES";

}  // namespace

std::string allocator_settings_for_children(const char* current) {
  std::string settings = current == nullptr ? "" : current;
  // A setting the person made for the program is theirs to keep.
  const auto add = [&settings](std::string_view name, int value) {
    if (settings.find(name) != std::string::npos) return;
    if (!settings.empty()) settings += ':';
    settings += std::string(name) + "=" + std::to_string(value);
  };
  add(kThresholdSetting, kLargeBlock);
  add(kPoolsSetting, kPools);
  return settings;
}

void return_large_blocks_to_system() {
  const char* current = std::getenv(kSettingsVariable);
  // A threshold set by hand also stops the allocator from raising it (and the amount it keeps
  // at the top of each pool) after every large block freed, which is what kept the memory.
  // One the person set for the program is theirs to keep.
  const auto set_by_hand = [current](std::string_view setting) {
    return current != nullptr && std::string_view(current).find(setting) != std::string_view::npos;
  };
  if (!set_by_hand(kThresholdSetting)) mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  if (!set_by_hand(kPoolsSetting)) mallopt(M_ARENA_MAX, kPools);
  setenv(kSettingsVariable, allocator_settings_for_children(current).c_str(), 1);
}

bool give_back_free_memory() { return malloc_trim(0) == 1; }

}  // namespace qorvex
