/*
 * Carries calls from a page to the program and sends answers and events back. invoke picks the
 * route by the command's name: with a colon it goes through judge_call to the framework commands,
 * without one to the dispatcher, and only for a local origin. Answers meet in send, which chooses
 * between the channel and a ticket. Callbacks that may come late hold a QPointer to the bridge, so
 * an answer for a bridge that is gone is dropped.
 */
#include "shell/page_bridge.h"

#include "core/dispatch/dispatcher.h"
#include "core/access/app_origin.h"
#include "core/access/permissions.h"
#include "core/dispatch/answer_tickets.h"
#include "shell/event_hub.h"
#include "shell/framework_commands.h"
#include "shell/main_thread_trace.h"
#include "shell/web_window.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

namespace qorvex::shell {

PageBridge::PageBridge(QString label, WebWindow* window, QWebEnginePage* page, ShellServices services)
    : label_(std::move(label)), window_(window), page_(page), services_(services) {
  services_.events.attach(this);
}

// Detaching keeps the hub from calling a destroyed bridge, and dropping by owner discards the
// answers that its page never collected.
PageBridge::~PageBridge() {
  services_.events.detach(this);
  if (services_.tickets) services_.tickets->drop_owner(this);
}

CallOrigin PageBridge::origin() const {
  // Once the page object is gone, the origin counts as remote, not as the program's front end.
  if (page_.isNull()) return CallOrigin::remote("");
  return origin_of_content(page_->url().toString(QUrl::FullyEncoded).toStdString());
}

void PageBridge::deliver_event(const QString& name, const QString& payload) {
  if (listening_.count(name)) emit event(name, payload);
}

void PageBridge::answer(int id, bool collects, const CommandResult& result) {
  if (result.ok()) answer(id, collects, true, result.value().dump());
  else answer(id, collects, false, result.error());
}

void PageBridge::answer(int id, bool collects, bool ok, std::string text) {
  // Read before the text is moved into send, after which its length can no longer be relied on.
  const std::size_t size = text.size();
  send(id, collects, ok, std::move(text));
  // Once the answer is on its way: a large one leaves free memory to give back.
  services_.dispatcher.answered(size);
}

void PageBridge::send(int id, bool collects, bool ok, std::string text) {
  AnswerTickets* tickets = services_.tickets;
  // Errors go over the channel whatever their size. The length is in bytes, and one of exactly
  // kThreshold already gets a ticket.
  if (!ok || !collects || !tickets || text.size() < AnswerTickets::kThreshold) {
    emit reply(id, ok, QString::fromStdString(text));
    return;
  }
  // The timer below is tied to this bridge: if the bridge goes first it does not fire, and the
  // destructor has dropped the tickets instead.
  const std::string ticket = tickets->put(this, std::move(text), AnswerTickets::Clock::now());
  // An answer the page never reads (it went away, or was reloaded) is dropped in time.
  QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(tickets->lifetime()), this,
                     [tickets] { tickets->expire(AnswerTickets::Clock::now()); });
  emit ticketed(id, QString::fromStdString(ticket));
}

void PageBridge::invoke(int id, const QString& command, const QString& argsJson) {
  invoke(id, command, argsJson, false);
}

void PageBridge::invoke(int id, const QString& command, const QString& argsJson, bool collects) {
  const std::string name = command.toStdString();
  const TraceSpan traced("call", name);
  // Taken once, when the call arrives, so the decisions below all judge the same origin even if
  // the page moves on.
  const CallOrigin from = origin();
  auto answer = [this, id, collects](const CommandResult& result) { this->answer(id, collects, result); };

  if (command.contains(QLatin1Char(':'))) {
    auto judged = judge_call(services_.permissions, name, label_.toStdString(), label_.toStdString(), from);
    if (!judged) {
      answer(judged.error_value());
      return;
    }
    // A file dialog answers later, when this page may be gone.
    QPointer<PageBridge> self(this);
    services_.framework.run(name, argsJson.toStdString(), *this, judged.value(),
                            [self, id, collects](const CommandResult& result) {
                              if (self) self->answer(id, collects, result);
                            });
    return;
  }

  // Comes before the dispatcher looks the name up, so a remote page gets the same refusal whether
  // or not the command exists.
  if (!from.is_local()) {
    answer(Error{"Command " + name + " not allowed by ACL"});
    return;
  }
  QPointer<PageBridge> self(this);
  // The result becomes text on the thread that answers, before the hop to the main thread, so a
  // worker bears the cost of a large dump. A command that answers on the main thread replies
  // directly, without queueing.
  bool handled = services_.dispatcher.dispatch(
      name, argsJson.toStdString(), CallContext{label_.toStdString()},
      [self, id, collects](CommandResult result) {
        // Task commands answer from a worker thread; the reply is sent from the main thread
        // to the page that called, if it still exists.
        QMetaObject::invokeMethod(
            qApp, [self, id, collects, ok = result.ok(),
                   text = result.ok() ? result.value().dump() : result.error()]() mutable {
              if (self) self->answer(id, collects, ok, std::move(text));
            },
            Qt::AutoConnection);
      });
  if (!handled) answer(Error{Dispatcher::not_found_text(name)});
}

}  // namespace qorvex::shell
