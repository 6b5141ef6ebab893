#include "shell/app_page.h"

#include "core/access/permissions.h"
#include "base/log.h"

#include <QMetaObject>
#include <QWebEngineNewWindowRequest>

namespace qorvex::shell {
namespace {

constexpr char kTarget[] = "qorvex_lib::shell";

bool is_own_page(const QUrl& url) {
  return origin_of_content(url.toString(QUrl::FullyEncoded).toStdString()).is_local();
}

void log_refused(const char* what, const QUrl& url) {
  log_record(LogLevel::Warn, kTarget, std::string(what) + ": " + url.toDisplayString().toStdString());
}

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, ExternalOpener open_external, QObject* parent)
    : QWebEnginePage(profile, parent), open_external_(std::move(open_external)) {
  connect(this, &QWebEnginePage::newWindowRequested, this, &AppPage::on_new_window_requested);
  // A navigation that needs no request (about:blank) never reaches acceptNavigationRequest
  // and cannot be stopped before it replaces the page; the program's page is loaded again
  // at once, so the window never stays on content whose commands are refused.
  connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    if (is_own_page(url)) {
      last_own_url_ = url;
      return;
    }
    if (url.isEmpty() || last_own_url_.isEmpty()) return;
    log_refused("refused a navigation away from the program", url);
    QMetaObject::invokeMethod(this, [this] { setUrl(last_own_url_); }, Qt::QueuedConnection);
  });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!isMainFrame || is_own_page(url)) return true;
  if (type == NavigationTypeLinkClicked && open_external_) open_external_(url);
  else log_refused("refused a navigation away from the program", url);
  return false;
}

void AppPage::on_new_window_requested(QWebEngineNewWindowRequest& request) {
  // No window is ever opened inside the program. A link with a target, a click with Ctrl or
  // Shift held or window.open goes to the opener, but only when a user's click or key press
  // asked for it: a page script alone must not start the system browser.
  if (!request.isUserInitiated()) {
    log_refused("refused a new window that no user action asked for", request.requestedUrl());
    return;
  }
  if (open_external_) open_external_(request.requestedUrl());
}

QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

void AppPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int line, const QString& source) {
  if (level != ErrorMessageLevel) return;
  log_record(LogLevel::Warn, "qorvex_lib::webview",
             (source + ":" + QString::number(line) + " " + message).toStdString());
}

}  // namespace qorvex::shell
