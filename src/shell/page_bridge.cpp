#include "shell/page_bridge.h"

#include "core/dispatch/dispatcher.h"
#include "core/access/app_origin.h"
#include "core/access/permissions.h"
#include "shell/event_hub.h"
#include "shell/framework_commands.h"
#include "shell/web_window.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>
#include <QWebEnginePage>

namespace qorvex::shell {

PageBridge::PageBridge(QString label, WebWindow* window, QWebEnginePage* page, ShellServices services)
    : label_(std::move(label)), window_(window), page_(page), services_(services) {
  services_.events.attach(this);
}

PageBridge::~PageBridge() { services_.events.detach(this); }

CallOrigin PageBridge::origin() const {
  if (page_.isNull()) return CallOrigin::remote("");
  return origin_of_content(page_->url().toString(QUrl::FullyEncoded).toStdString());
}

void PageBridge::deliver_event(const QString& name, const QString& payload) {
  if (listening_.count(name)) emit event(name, payload);
}

void PageBridge::answer(int id, const CommandResult& result) {
  if (result.ok()) emit reply(id, true, QString::fromStdString(result.value().dump()));
  else emit reply(id, false, QString::fromStdString(result.error()));
}

void PageBridge::invoke(int id, const QString& command, const QString& argsJson) {
  const std::string name = command.toStdString();
  const CallOrigin from = origin();
  auto answer = [this, id](const CommandResult& result) { this->answer(id, result); };

  if (command.contains(QLatin1Char(':'))) {
    auto judged = judge_call(services_.permissions, name, label_.toStdString(), label_.toStdString(), from);
    if (!judged) {
      answer(judged.error_value());
      return;
    }
    // A file dialog answers later, when this page may be gone.
    QPointer<PageBridge> self(this);
    services_.framework.run(name, argsJson.toStdString(), *this, judged.value(), [self, id](const CommandResult& result) {
      if (self) self->answer(id, result);
    });
    return;
  }

  if (!from.is_local()) {
    answer(Error{"Command " + name + " not allowed by ACL"});
    return;
  }
  QPointer<PageBridge> self(this);
  bool handled = services_.dispatcher.dispatch(
      name, argsJson.toStdString(), CallContext{label_.toStdString()},
      [self, id](CommandResult result) {
        // Task commands answer from a worker thread; the reply is sent from the main thread
        // to the page that called, if it still exists.
        QMetaObject::invokeMethod(
            qApp, [self, id, ok = result.ok(),
                   text = result.ok() ? result.value().dump() : result.error()] {
              if (self) emit self->reply(id, ok, QString::fromStdString(text));
            },
            Qt::AutoConnection);
      });
  if (!handled) answer(Error{Dispatcher::not_found_text(name)});
}

}  // namespace qorvex::shell
