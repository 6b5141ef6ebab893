// The web page of a program window. It stays on the program's own origin: a top-level
// navigation anywhere else (a dropped file, a stray link, about:blank) is refused, and links
// meant for the outside world go to the opener, which checks them against its URL scopes.
// New windows are never opened here: one that a user's action asked for goes to the opener.
#pragma once

#include <QWebEnginePage>

#include <functional>

class QWebEngineNewWindowRequest;

namespace qorvex::shell {

class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using ExternalOpener = std::function<void(const QUrl&)>;
  AppPage(QWebEngineProfile* profile, ExternalOpener open_external, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  // Always null: new windows are handled by on_new_window_requested.
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;

 private:
  void on_new_window_requested(QWebEngineNewWindowRequest& request);

  ExternalOpener open_external_;
  QUrl last_own_url_;  // where the page returns after a refused navigation
};

}  // namespace qorvex::shell
