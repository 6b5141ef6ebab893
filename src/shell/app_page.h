// The web page of a program window. It stays on the program's own origin: a top-level
// navigation anywhere else (a dropped file, a stray link) is refused, and links meant for
// the outside world go to the opener, which checks them against its URL scopes.
#pragma once

#include <QWebEnginePage>

#include <functional>

namespace qorvex::shell {

class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using ExternalOpener = std::function<void(const QUrl&)>;
  AppPage(QWebEngineProfile* profile, ExternalOpener open_external, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;

 private:
  ExternalOpener open_external_;
};

}  // namespace qorvex::shell
