#include "core/guard/guard_sampler.h"

#include "core/guard/instagram_url.h"
#include "core/guard/known_browsers.h"
#include "core/guard/private_markers.h"
#include "base/utf8.h"

#include <algorithm>

namespace qorvex {
namespace {

// The well-formed title, cut after kGuardTitleUnits UTF-16 code units (a character that
// would straddle the limit is dropped whole).
std::string bounded_title(const std::string& raw) {
  const std::string valid = to_valid_utf8(raw);
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < valid.size()) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += length == 4 ? 2 : 1;
    if (units > kGuardTitleUnits) break;
    i += length;
  }
  return valid.substr(0, i);
}

bool title_names_instagram(const std::string& title) { return title.find("Instagram") != std::string::npos; }

}  // namespace

GuardSampler::GuardSampler(DesktopProbe& desktop, ProcessTable& processes, AccessibilityProbe* accessibility)
    : desktop_(desktop), processes_(processes), accessibility_(accessibility) {}

GuardSample GuardSampler::sample(const std::vector<std::string>& enabled) {
  GuardSample sample;
  if (auto idle = desktop_.idle_milliseconds()) sample.idle_seconds = *idle / 1000;

  // Each early return is a sample with no browser; the cache limit applies to all.
  [&] {
    const auto window = desktop_.active_window();
    if (!window) return;
    sample.foreground_pid = window->pid;
    if (window->pid == 0) return;
    const auto image = processes_.image_path(window->pid);
    if (!image) return;
    const auto browser = browser_for_executable(executable_file_name(*image));
    if (!browser) return;
    if (std::find(enabled.begin(), enabled.end(), *browser) == enabled.end()) return;

    sample.browser = std::string(*browser);
    const std::string title = bounded_title(desktop_.window_title(window->id));
    if (title_only()) {
      judge_by_title(title, sample);
    } else {
      judge_by_address_bar(*window, title, sample);
    }
  }();

  if (window_cache_.size() > kGuardWindowCacheLimit) window_cache_.clear();
  return sample;
}

void GuardSampler::judge_by_title(const std::string& title, GuardSample& sample) const {
  sample.private_window = title_marks_private(title);
  sample.instagram = !sample.private_window && title_names_instagram(title);
  sample.readable = true;
}

GuardSampler::WindowCacheEntry GuardSampler::inspect_window(const ActiveWindow& window, const std::string& title) {
  WindowCacheEntry entry;
  const bool title_private = title_marks_private(title);
  auto element = accessibility_->window(window, title);
  if (!element) {
    entry.marked_private = title_private;
    return entry;
  }
  entry.address_bar = element->find_address_bar();
  entry.marked_private = title_private || buttons_mark_private(element->button_names(kPrivateButtonsExamined));
  return entry;
}

void GuardSampler::judge_by_address_bar(const ActiveWindow& window, const std::string& title, GuardSample& sample) {
  const std::pair key{window.id, window.pid};
  auto found = window_cache_.find(key);
  if (found == window_cache_.end()) found = window_cache_.emplace(key, inspect_window(window, title)).first;
  WindowCacheEntry& entry = found->second;

  // A window judged private at first sight stays private while its entry lives, even when
  // its title later loses the marker.
  if (entry.marked_private || title_marks_private(title)) {
    sample.private_window = true;
    sample.instagram = false;
    sample.readable = true;
    return;
  }
  if (entry.address_bar) {
    if (auto text = entry.address_bar->current_text()) {
      sample.instagram = is_instagram_url(*text);
      sample.private_window = false;
      sample.readable = true;
      return;
    }
  }
  // Unreadable: forget the window so the next sample looks it up afresh, and let the
  // title decide for now.
  window_cache_.erase(found);
  sample.instagram = title_names_instagram(title);
  sample.private_window = false;
  sample.readable = !title.empty();
}

}  // namespace qorvex
