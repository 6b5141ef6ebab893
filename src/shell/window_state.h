// Remembers the size, position and maximized state of the program's windows between runs,
// in ".window-state.json" in the application data folder. The quick-note window is left
// out: it always opens centred at its fixed size.
#pragma once

#include "base/result.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <set>
#include <string>

class QWidget;

namespace qorvex::shell {

class WindowStateKeeper : public QObject {
  Q_OBJECT
 public:
  WindowStateKeeper(std::filesystem::path file, std::set<std::string> denied);

  // Restores the window's remembered geometry (if any and still on a screen) and keeps
  // it up to date from then on. Returns whether the window should open maximized.
  bool track(QWidget& window, const std::string& label);
  // Writes the state of every tracked window now (at quit).
  void save_now();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void capture(QWidget& window, const std::string& label);

  std::filesystem::path file_;
  std::set<std::string> denied_;
  Json state_ = Json::object();
  QTimer save_timer_;
  std::vector<std::pair<QWidget*, std::string>> tracked_;
};

}  // namespace qorvex::shell
