// The object a page reaches over the web channel. Framework commands ("module:command")
// are judged against the permission table by the calling window's label and the page's
// origin; the program's own commands go to the dispatcher when the page is the program's
// own front end. Replies go back to the page that called: over the channel, or, when the
// caller can collect it and it is large, behind a ticket that the page reads once from the
// program's IPC scheme.
#pragma once

#include "core/access/permissions.h"
#include "shell/shell_services.h"
#include "shell/web_window.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <set>

class QWebEnginePage;

namespace qorvex::shell {

class PageBridge : public QObject {
  Q_OBJECT
 public:
  PageBridge(QString label, WebWindow* window, QWebEnginePage* page, ShellServices services);
  ~PageBridge() override;

  const QString& label() const { return label_; }
  WebWindow* window() const { return window_; }
  // Forwards an event to the page when it listens to `name`.
  void deliver_event(const QString& name, const QString& payload);
  void listen(const QString& name) { listening_.insert(name); }
  void unlisten(const QString& name) { listening_.erase(name); }
  // Where the page's current content comes from: the program's own front end or elsewhere.
  CallOrigin origin() const;

 public slots:
  // Every answer comes as `reply`.
  void invoke(int id, const QString& command, const QString& argsJson);
  // With `collects`, a successful answer of AnswerTickets::kThreshold bytes or more comes as
  // `ticketed` instead, when the program keeps answer tickets.
  void invoke(int id, const QString& command, const QString& argsJson, bool collects);

 signals:
  void reply(int id, bool ok, const QString& payload);
  // The answer of call `id` is the body of "ipc://localhost/" + ticket, readable once.
  void ticketed(int id, const QString& ticket);
  void event(const QString& name, const QString& payload);

 private:
  void answer(int id, bool collects, const CommandResult& result);
  void answer(int id, bool collects, bool ok, std::string text);
  void send(int id, bool collects, bool ok, std::string text);

  QString label_;
  QPointer<WebWindow> window_;
  QPointer<QWebEnginePage> page_;
  ShellServices services_;
  std::set<QString> listening_;
};

}  // namespace qorvex::shell
