// The quick-note window: a small always-on-top window that shows the same page under the
// label "quicknote". It is made on first use and afterwards only shown again.
#pragma once

#include "shell/shell_services.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWebEngineProfile;

namespace qorvex::shell {

class EventHub;
class WebWindow;

class QuickNote : public QObject {
  Q_OBJECT
 public:
  QuickNote(QWebEngineProfile* profile, ShellServices services, std::function<bool(WebWindow&)> close_handler,
            std::uint32_t build_number);
  ~QuickNote() override;

  // Opens (or shows again) the window; an empty text on success, else the failure's text.
  std::string open();
  WebWindow* window() const { return window_.get(); }

 private:
  QWebEngineProfile* profile_;
  ShellServices services_;
  std::function<bool(WebWindow&)> close_handler_;
  std::uint32_t build_number_;
  std::unique_ptr<WebWindow> window_;
};

}  // namespace qorvex::shell
