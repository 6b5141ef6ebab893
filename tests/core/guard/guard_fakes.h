// Scripted stand-ins for the desktop, the process table, the accessibility service and
// the clock, shared by the focus-guard tests.
#pragma once

#include "core/guard/guard_clock.h"
#include "platform/accessibility_probe.h"
#include "platform/desktop_probe.h"
#include "platform/process_table.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace qorvex::testing {

class FakeDesktop final : public DesktopProbe {
 public:
  std::optional<uint64_t> idle_ms;
  std::optional<ActiveWindow> active;
  std::map<uint64_t, std::string> titles;
  std::function<void()> on_active_window;  // runs inside active_window(), e.g. to block
  std::atomic<int> active_window_calls{0};

  std::optional<uint64_t> idle_milliseconds() override { return idle_ms; }
  std::optional<ActiveWindow> active_window() override {
    ++active_window_calls;
    if (on_active_window) on_active_window();
    return active;
  }
  std::string window_title(uint64_t window) override {
    auto found = titles.find(window);
    return found == titles.end() ? std::string() : found->second;
  }

  // Puts window `id` of process `pid` in front with `title`.
  void show(uint64_t id, uint32_t pid, std::string title) {
    active = ActiveWindow{id, pid};
    titles[id] = std::move(title);
  }
};

class FakeProcesses final : public ProcessTable {
 public:
  std::map<uint32_t, std::string> paths;
  std::vector<RunningProcess> listing;
  bool list_fails = false;
  bool list_throws = false;

  Result<std::string> image_path(uint32_t pid) override {
    auto found = paths.find(pid);
    if (found == paths.end()) return make_error("NO_PROCESS", "gone");
    return found->second;
  }
  Result<std::vector<RunningProcess>> list() override {
    if (list_throws) throw std::runtime_error("process list exploded");
    if (list_fails) return make_error("NO_PROCESS_LIST", "denied");
    return listing;
  }
};

// One text field whose text the test changes; nothing means unreadable.
struct FakeField {
  std::optional<std::string> text;
  int reads = 0;
};

class FakeTextField final : public AccessibleTextField {
 public:
  explicit FakeTextField(std::shared_ptr<FakeField> field) : field_(std::move(field)) {}
  std::optional<std::string> current_text() override {
    ++field_->reads;
    return field_->text;
  }

 private:
  std::shared_ptr<FakeField> field_;
};

struct FakeWindowTree {
  std::shared_ptr<FakeField> address_bar;  // null: the window has no text field
  std::vector<std::string> buttons;
};

class FakeAccessibility final : public AccessibilityProbe {
 public:
  bool reachable = true;
  std::map<uint64_t, FakeWindowTree> windows;  // windows without an entry show no tree
  int connects = 0;
  int window_lookups = 0;
  int address_searches = 0;
  int button_scans = 0;

  bool connect() override {
    ++connects;
    return reachable;
  }
  std::unique_ptr<AccessibleWindow> window(const ActiveWindow& window, std::string_view) override {
    ++window_lookups;
    auto found = windows.find(window.id);
    if (found == windows.end()) return nullptr;
    return std::make_unique<Window>(*this, found->second);
  }

 private:
  class Window final : public AccessibleWindow {
   public:
    Window(FakeAccessibility& owner, const FakeWindowTree& tree) : owner_(owner), tree_(tree) {}
    std::unique_ptr<AccessibleTextField> find_address_bar() override {
      ++owner_.address_searches;
      if (!tree_.address_bar) return nullptr;
      return std::make_unique<FakeTextField>(tree_.address_bar);
    }
    std::vector<std::string> button_names(std::size_t limit) override {
      ++owner_.button_scans;
      std::vector<std::string> names = tree_.buttons;
      if (names.size() > limit) names.resize(limit);
      return names;
    }

   private:
    FakeAccessibility& owner_;
    FakeWindowTree tree_;
  };
};

// Time moves only when the test says so. Waiters block on their own condition variable
// and are woken by every advance, so a waiting caller sees its deadline pass exactly when
// the test moves the clock past it.
class FakeClock final : public GuardClock {
 public:
  TimePoint now() override { return TimePoint(std::chrono::nanoseconds(now_ns_.load())); }

  bool wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                  const std::function<bool()>& ready) override {
    if (ready()) return true;
    const Waiter self{&wake, lock.mutex()};
    lock.unlock();
    {
      std::lock_guard guard(mutex_);
      waiters_.push_back(self);
    }
    waiters_changed_.notify_all();
    lock.lock();
    // What changed while the lock was let go is seen here; what changes later wakes us.
    while (!ready() && now() < deadline) wake.wait(lock);
    const bool done = ready();
    lock.unlock();
    {
      std::lock_guard guard(mutex_);
      for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
        if (it->wake == self.wake) {
          waiters_.erase(it);
          break;
        }
      }
    }
    lock.lock();
    return done;
  }

  void advance(std::chrono::nanoseconds step) {
    std::lock_guard guard(mutex_);
    now_ns_ += step.count();
    // Taking each waiter's mutex orders the wake-up after the waiter has started waiting.
    for (const Waiter& waiter : waiters_) {
      std::lock_guard waiter_lock(*waiter.mutex);
      waiter.wake->notify_all();
    }
  }

  // Blocks until `count` callers are waiting on the clock.
  void await_waiters(std::size_t count) {
    std::unique_lock guard(mutex_);
    waiters_changed_.wait(guard, [&] { return waiters_.size() >= count; });
  }

 private:
  struct Waiter {
    std::condition_variable* wake;
    std::mutex* mutex;
  };
  std::atomic<int64_t> now_ns_{1'000'000'000};
  std::mutex mutex_;
  std::condition_variable waiters_changed_;
  std::vector<Waiter> waiters_;
};

}  // namespace qorvex::testing
