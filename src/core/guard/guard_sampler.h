// One sample of the focus guard, computed on the guard's own thread: the idle time, the
// foreground window, its program, and for an enabled browser whether the window shows
// Instagram outside a private window. With an accessibility service the address bar is
// read; without one (title-only mode) the title alone decides.
#pragma once

#include "core/guard/guard_sample.h"
#include "platform/accessibility_probe.h"
#include "platform/desktop_probe.h"
#include "platform/process_table.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qorvex {

// The cache is emptied after a sample that leaves it with more than this many windows.
inline constexpr std::size_t kGuardWindowCacheLimit = 32;
// Titles are read up to this many UTF-16 code units.
inline constexpr std::size_t kGuardTitleUnits = 511;

class GuardSampler {
 public:
  // `accessibility` null: title-only mode. The probes must outlive the sampler, and every
  // call comes from the one thread that owns it.
  GuardSampler(DesktopProbe& desktop, ProcessTable& processes, AccessibilityProbe* accessibility);
  GuardSampler(const GuardSampler&) = delete;
  GuardSampler& operator=(const GuardSampler&) = delete;

  // `enabled`: the browser ids the user selected; unknown ids never match.
  GuardSample sample(const std::vector<std::string>& enabled);

  bool title_only() const { return accessibility_ == nullptr; }
  std::size_t cached_windows() const { return window_cache_.size(); }

 private:
  // What is remembered about a browser window from the first time it was seen.
  struct WindowCacheEntry {
    std::unique_ptr<AccessibleTextField> address_bar;
    bool marked_private = false;
  };

  void judge_by_title(const std::string& title, GuardSample& sample) const;
  void judge_by_address_bar(const ActiveWindow& window, const std::string& title, GuardSample& sample);
  WindowCacheEntry inspect_window(const ActiveWindow& window, const std::string& title);

  DesktopProbe& desktop_;
  ProcessTable& processes_;
  AccessibilityProbe* accessibility_;
  // Keyed by window id and owning process id. Entries stay when a window closes: an id the
  // window system hands out again to a window of the same process finds the old entry,
  // until its address bar fails to read; a window of another process gets its own.
  std::map<std::pair<uint64_t, uint32_t>, WindowCacheEntry> window_cache_;
};

}  // namespace qorvex
