// Gives the allocator's free memory back to the system a moment after a burst of large calls.
#pragma once

#include "core/dispatch/task_pool.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace qorvex::shell {

class MemoryRelease : public QObject {
 public:
  // `give_back` runs on a thread of its own, `after` the last of a burst of soon(): a large
  // answer is still being copied and sent on to the page by the window's thread when its
  // worker is done with it, and what that leaves free is given back too.
  MemoryRelease(std::chrono::milliseconds after, std::function<void()> give_back);

  // Any thread, until this object is destroyed: declare it before the pools whose commands
  // call it, so they have ended first.
  void soon();

 private:
  std::function<void()> give_back_;
  QTimer timer_;
  // Giving back walks every pool of the allocator, holding each while it does: never on the
  // window's thread.
  TaskPool worker_{1};
};

}  // namespace qorvex::shell
