// Runs a Qt test's event loop for a while: for tests of code that answers through timers and
// queued calls on the thread that runs the loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace qorvex::testing {

// Runs the event loop until `done` holds or `ms` have passed.
template <typename Done>
void spin(Done done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace qorvex::testing
