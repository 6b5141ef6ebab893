#include "shell/memory_release.h"

#include <QMetaObject>

#include <utility>

namespace qorvex::shell {

MemoryRelease::MemoryRelease(std::chrono::milliseconds after, std::function<void()> give_back)
    : give_back_(std::move(give_back)) {
  timer_.setSingleShot(true);
  timer_.setInterval(after);
  connect(&timer_, &QTimer::timeout, this, [this] { worker_.post(give_back_); });
}

void MemoryRelease::soon() {
  // Each call starts the wait again, so a burst is followed by one release.
  QMetaObject::invokeMethod(this, [this] { timer_.start(); }, Qt::QueuedConnection);
}

}  // namespace qorvex::shell
