// The focus guard's sampler thread and the way samples are asked of it. The first request
// starts one thread that keeps the window system and accessibility connections for the
// life of the process; each request is queued to it with a reply slot of its own, and the
// caller waits at most kGuardAnswerLimit for its answer. Whatever goes wrong, a caller gets
// a sample: the empty sample when no real answer arrives.
#pragma once

#include "core/guard/guard_clock.h"
#include "core/guard/guard_sample.h"
#include "platform/accessibility_probe.h"
#include "platform/desktop_probe.h"
#include "platform/process_table.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qorvex {

// Counted from the moment the request is queued.
inline constexpr std::chrono::milliseconds kGuardAnswerLimit{2500};
// The kernel keeps the first 15 bytes of a thread's name.
inline constexpr std::string_view kGuardThreadName = "qorvex-focus-guard";

class FocusGuard {
 public:
  // Starts a thread running `body`; throws std::system_error when it cannot.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

  // The probes must outlive the guard; they are used on the guard's thread only.
  // `start_thread` empty: a plain std::thread.
  FocusGuard(DesktopProbe& desktop, ProcessTable& processes, AccessibilityProbe& accessibility,
             GuardClock& clock = GuardClock::system(), ThreadStarter start_thread = {});
  // Stops taking requests, wakes every waiting caller (they get the empty sample) and waits
  // for the thread to finish the sample it is computing.
  ~FocusGuard();
  FocusGuard(const FocusGuard&) = delete;
  FocusGuard& operator=(const FocusGuard&) = delete;

  // Blocks for at most kGuardAnswerLimit. Safe from any number of threads at once: the
  // thread answers one request at a time, in arrival order; a request whose caller has
  // stopped waiting is still computed and its answer dropped. When the thread cannot be
  // started, this sample is empty and the next request tries the start again.
  GuardSample request_sample(const std::vector<std::string>& enabled);

 private:
  struct ReplySlot {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<GuardSample> answer;
    bool dropped = false;    // the request was discarded unanswered
    bool abandoned = false;  // the caller stopped waiting
  };
  struct Request {
    std::vector<std::string> enabled;
    std::shared_ptr<ReplySlot> reply;
  };

  bool ensure_started();
  void run();
  static void answer(ReplySlot& slot, std::optional<GuardSample> sample);

  DesktopProbe& desktop_;
  ProcessTable& processes_;
  AccessibilityProbe& accessibility_;
  GuardClock& clock_;
  ThreadStarter start_thread_;

  std::mutex start_mutex_;  // held while the thread is being started
  bool started_ = false;
  std::thread thread_;

  std::mutex queue_mutex_;  // held for queueing and taking requests only
  std::condition_variable queue_wake_;
  std::deque<Request> queue_;
  bool closed_ = false;
};

}  // namespace qorvex
