/*
 * Passes sample requests from calling threads to one worker and brings the answers back. A caller
 * queues a request holding a shared reply slot and sleeps on that slot; the worker takes requests
 * from the front, computes without holding a lock, and fills the slot. The queue mutex covers the
 * queue and the closed flag, while each slot has its own mutex, so a slow sample does not block
 * queueing.
 */
#include "core/guard/focus_guard.h"

#include "base/log.h"
#include "core/guard/guard_sampler.h"

#include <pthread.h>

#include <exception>
#include <system_error>

namespace qorvex {
namespace {

constexpr std::string_view kLogTarget = "qorvex_lib::guard";

}  // namespace

FocusGuard::FocusGuard(DesktopProbe& desktop, ProcessTable& processes, AccessibilityProbe& accessibility,
                       GuardClock& clock, ThreadStarter start_thread)
    : desktop_(desktop),
      processes_(processes),
      accessibility_(accessibility),
      clock_(clock),
      start_thread_(std::move(start_thread)) {
  if (!start_thread_) start_thread_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
}

FocusGuard::~FocusGuard() {
  {
    // Setting the flag under the queue mutex keeps it from falling between the worker's test of
    // its condition and its sleep, where the wake-up would be lost.
    std::lock_guard lock(queue_mutex_);
    closed_ = true;
  }
  queue_wake_.notify_all();
  std::lock_guard lock(start_mutex_);
  if (thread_.joinable()) thread_.join();
}

bool FocusGuard::ensure_started() {
  std::lock_guard lock(start_mutex_);
  if (started_) return true;
  try {
    thread_ = start_thread_([this] { run(); });
  } catch (const std::exception& e) {
    log_record(LogLevel::Warn, kLogTarget, std::string("the focus-guard thread cannot start: ") + e.what());
    return false;
  }
  // Set only after the thread exists, so a start that threw leaves it false and the next request
  // tries again.
  started_ = true;
  return true;
}

GuardSample FocusGuard::request_sample(const std::vector<std::string>& enabled) {
  if (!ensure_started()) return {};
  // Shared with the queued request, because the worker may still reach the slot after this caller
  // has timed out and returned.
  auto slot = std::make_shared<ReplySlot>();
  {
    std::lock_guard lock(queue_mutex_);
    if (closed_) return {};
    queue_.push_back(Request{enabled, slot});
  }
  queue_wake_.notify_one();

  const auto deadline = clock_.now() + kGuardAnswerLimit;
  std::unique_lock lock(slot->mutex);
  clock_.wait_until(slot->wake, lock, deadline, [&slot] { return slot->answer || slot->dropped; });
  // Still under the slot's mutex, so an answer either arrived before this point and is returned
  // below, or is discarded.
  slot->abandoned = true;
  return slot->answer.value_or(GuardSample{});
}

void FocusGuard::answer(ReplySlot& slot, std::optional<GuardSample> sample) {
  {
    std::lock_guard lock(slot.mutex);
    if (slot.abandoned) return;
    if (sample) {
      slot.answer = std::move(sample);
    } else {
      slot.dropped = true;
    }
  }
  slot.wake.notify_all();
}

void FocusGuard::run() {
  // The terminating null counts towards the limit of 16, and a longer name is rejected rather than
  // cut, so "qorvex-focus-guard" becomes "qorvex-focus-gu".
  const std::string name(kGuardThreadName.substr(0, 15));
  pthread_setname_np(pthread_self(), name.c_str());

  bool accessible = false;
  try {
    accessible = accessibility_.connect();
  } catch (...) {
    accessible = false;
  }
  if (!accessible) {
    log_record(LogLevel::Info, kLogTarget, "no accessibility service: the focus guard judges windows by their titles");
  }
  GuardSampler sampler(desktop_, processes_, accessible ? &accessibility_ : nullptr);

  for (;;) {
    Request request;
    {
      std::unique_lock lock(queue_mutex_);
      queue_wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
      if (closed_) break;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    // A failing sample must not end the thread: every later caller would get nothing.
    std::optional<GuardSample> sample;
    try {
      sample = sampler.sample(request.enabled);
    } catch (const std::exception& e) {
      log_record(LogLevel::Warn, kLogTarget, std::string("a focus-guard sample failed: ") + e.what());
      sample = GuardSample{};
    } catch (...) {
      sample = GuardSample{};
    }
    answer(*request.reply, std::move(sample));
  }

  std::deque<Request> left;
  {
    // The closed flag is already set, so nothing can join the queue after this swap. Answering the
    // remaining requests with no sample wakes their callers before their deadlines.
    std::lock_guard lock(queue_mutex_);
    left.swap(queue_);
  }
  for (Request& request : left) answer(*request.reply, std::nullopt);
}

}  // namespace qorvex
