/*
 * Keeps one JSON object per window label in memory and mirrors it to a file. The constructor reads
 * the file, track applies a label's entry and starts watching its window, and eventFilter then
 * passes changes to capture. Writes are delayed by a timer, so the owner calls save_now at the end
 * to avoid losing the last changes.
 */
#include "shell/window_state.h"

#include "base/log.h"
#include "platform/file_system.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <fstream>
#include <sstream>

namespace qorvex::shell {
namespace {

// A missing file, broken JSON and a value that is not an object all give an empty object: parsing
// runs with exceptions off and yields a discarded value on error.
Json read_state(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Json::object();
  std::stringstream text;
  text << in.rdbuf();
  Json parsed = Json::parse(text.str(), nullptr, false);
  return parsed.is_object() ? parsed : Json::object();
}

// An overlap of a single pixel is enough; the available area leaves out space the desktop
// reserves, such as a taskbar.
bool on_some_screen(const QRect& rect) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().intersects(rect)) return true;
  }
  return false;
}

}  // namespace

WindowStateKeeper::WindowStateKeeper(std::filesystem::path file, std::set<std::string> denied)
    : file_(std::move(file)), denied_(std::move(denied)), state_(read_state(file_)) {
  // Each start() restarts the countdown, so a drag that sends many move events leads to one write,
  // 500 ms after the last of them.
  save_timer_.setSingleShot(true);
  save_timer_.setInterval(500);
  connect(&save_timer_, &QTimer::timeout, this, [this] { save_now(); });
}

// A denied label is neither restored nor recorded. For a new label the result is false, but the
// window is already being watched.
bool WindowStateKeeper::track(QWidget& window, const std::string& label) {
  if (denied_.count(label)) return false;
  tracked_.emplace_back(&window, label);
  window.installEventFilter(this);
  auto it = state_.find(label);
  if (it == state_.end() || !it->is_object()) return false;
  const Json& s = *it;
  auto number = [&s](const char* key) -> std::optional<int> {
    auto v = s.find(key);
    if (v == s.end() || !v->is_number_integer()) return std::nullopt;
    return v->get<int>();
  };
  auto x = number("x"), y = number("y"), width = number("width"), height = number("height");
  if (width && height && *width > 0 && *height > 0) window.resize(*width, *height);
  // The resize comes first because this test uses the window's current size; both coordinates must
  // be present.
  if (x && y && on_some_screen(QRect(*x, *y, window.width(), window.height()))) window.move(*x, *y);
  auto maximized = s.find("maximized");
  return maximized != s.end() && maximized->is_boolean() && maximized->get<bool>();
}

// While maximized or minimized, the last normal geometry stays in place, so that leaving the
// maximized state in a later run has a sensible size to return to.
void WindowStateKeeper::capture(QWidget& window, const std::string& label) {
  Json& s = state_[label];
  s["maximized"] = window.isMaximized();
  if (!window.isMaximized() && !window.isMinimized()) {
    s["x"] = window.x();
    s["y"] = window.y();
    s["width"] = window.width();
    s["height"] = window.height();
  }
}

bool WindowStateKeeper::eventFilter(QObject* watched, QEvent* event) {
  auto type = event->type();
  if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) {
    for (auto& [window, label] : tracked_) {
      // Events of a hidden window are skipped, so geometry set before it is shown does not
      // overwrite the remembered values.
      if (window == watched && window->isVisible()) {
        capture(*window, label);
        save_timer_.start();
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

// Writes what capture last stored without asking the windows again. Entries read from the file for
// labels not tracked in this run are written back too.
void WindowStateKeeper::save_now() {
  // Cancels a pending delayed write, which would only repeat this one.
  save_timer_.stop();
  auto written = system_file_system().write_atomically(file_, state_.dump(2));
  if (!written) {
    log_record(LogLevel::Warn, "qorvex_lib::shell", "could not save the window state: " + written.error());
  }
}

}  // namespace qorvex::shell
