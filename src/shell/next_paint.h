// Waiting for a widget's next paint, with a limit: the main window is put on the screen once
// the engine has handed the page's drawn frame to it.
#pragma once

#include <chrono>
#include <functional>

class QObject;
class QWidget;

namespace qorvex::shell {

// Runs `then` once, on the owner's thread: just after the next paint of `watched` is done, or
// when `at_most` has passed without one, whichever comes first. A widget that is gone (or
// null) only shortens the wait to `at_most`. Nothing runs once `owner` is destroyed.
void after_next_paint(QObject* owner, QWidget* watched, std::function<void()> then, std::chrono::milliseconds at_most);

}  // namespace qorvex::shell
