// The program's IPC scheme ("ipc://localhost/<ticket>"). Commands and events go over the web
// channel; this scheme only hands a page the large answers that a call left behind a ticket
// (AnswerTickets), so that the page reads each as one response body and parses it once. A
// scheme handler of this web engine gets no request body and cannot set response headers,
// which is why the call itself stays on the channel.
#pragma once

#include "core/dispatch/answer_tickets.h"

#include <QWebEngineUrlSchemeHandler>

namespace qorvex::shell {

inline constexpr char kIpcScheme[] = "ipc";

// Registers the scheme with the web engine; must run before the application object exists.
void register_ipc_scheme();

class IpcSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  IpcSchemeHandler(AnswerTickets& tickets, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  AnswerTickets& tickets_;
};

}  // namespace qorvex::shell
