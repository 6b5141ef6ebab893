#include "shell/ipc_scheme.h"

#include "base/log.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace qorvex::shell {

void register_ipc_scheme() {
  QWebEngineUrlScheme scheme(kIpcScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure, so that the program's secure pages may read it; CORS-enabled, so that page code
  // of the program's own origin may read it at all.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

IpcSchemeHandler::IpcSchemeHandler(AnswerTickets& tickets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), tickets_(tickets) {}

void IpcSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (job->requestMethod() != "GET" || url.host() != QLatin1String("localhost")) {
    log_record(LogLevel::Warn, "qorvex_lib::ipc", "refused a request that is not a read of an answer");
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The ticket is the path without its "/"; neither it nor the address is ever logged.
  auto taken = tickets_.take(url.path().mid(1).toStdString(), job->initiator().toString().toStdString(),
                             AnswerTickets::Clock::now());
  if (!taken) {
    log_record(LogLevel::Warn, "qorvex_lib::ipc", "ipc scheme: " + taken.error());
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray(taken->data(), qsizetype(taken->size())));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArrayLiteral("application/json; charset=utf-8"), buffer);
}

}  // namespace qorvex::shell
