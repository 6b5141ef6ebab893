#include "shell/app_page.h"

#include "core/access/permissions.h"
#include "base/log.h"

namespace qorvex::shell {
namespace {

bool is_own_page(const QUrl& url) {
  return origin_of_content(url.toString(QUrl::FullyEncoded).toStdString()).is_local();
}

// Receives the address of a page that asked for a new window (a link with a target, or a
// click with Ctrl or Shift held) and hands it to the opener instead of opening a window.
class NewWindowCatcher : public QWebEnginePage {
 public:
  NewWindowCatcher(QWebEngineProfile* profile, AppPage::ExternalOpener open, QObject* parent)
      : QWebEnginePage(profile, parent), open_(std::move(open)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame && !url.isEmpty() && url.scheme() != QLatin1String("about")) {
      if (open_) open_(url);
      deleteLater();
    }
    return false;
  }

 private:
  AppPage::ExternalOpener open_;
};

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, ExternalOpener open_external, QObject* parent)
    : QWebEnginePage(profile, parent), open_external_(std::move(open_external)) {}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!isMainFrame || is_own_page(url)) return true;
  if (type == NavigationTypeLinkClicked && open_external_) {
    open_external_(url);
  } else {
    log_record(LogLevel::Warn, "qorvex_lib::shell",
               "refused a navigation away from the program: " + url.toDisplayString().toStdString());
  }
  return false;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
  return new NewWindowCatcher(profile(), open_external_, this);
}

void AppPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int line, const QString& source) {
  if (level != ErrorMessageLevel) return;
  log_record(LogLevel::Warn, "qorvex_lib::webview",
             (source + ":" + QString::number(line) + " " + message).toStdString());
}

}  // namespace qorvex::shell
