#include "platform/process_memory.h"

#include <malloc.h>

#include <cstdlib>
#include <string_view>

namespace qorvex {
namespace {

constexpr int kLargeBlock = 1 << 20;
constexpr std::string_view kThresholdSetting = "glibc.malloc.mmap_threshold";
constexpr const char* kSettingsVariable = "GLIBC_TUNABLES";

}  // namespace

std::string allocator_settings_for_children(const char* current) {
  const std::string own = std::string(kThresholdSetting) + "=" + std::to_string(kLargeBlock);
  if (current == nullptr || *current == '\0') return own;
  const std::string settings(current);
  if (settings.find(kThresholdSetting) != std::string::npos) return settings;
  return settings + ":" + own;
}

void return_large_blocks_to_system() {
  const char* current = std::getenv(kSettingsVariable);
  // A threshold the person set for the program is theirs to keep.
  if (current != nullptr && std::string_view(current).find(kThresholdSetting) != std::string_view::npos) return;
  // A threshold set by hand also stops the allocator from raising it (and the amount it keeps
  // at the top of each pool) after every large block freed, which is what kept the memory.
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  setenv(kSettingsVariable, allocator_settings_for_children(current).c_str(), 1);
}

bool give_back_free_memory() { return malloc_trim(0) == 1; }

}  // namespace qorvex
