// Native-to-page events. Each window's bridge registers here; an event goes to every
// window, or to the windows of one label, whose page listens to its name.
#pragma once

#include "core/dispatch/event_sink.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qorvex::shell {

class PageBridge;

class EventHub : public QObject, public EventSink {
  Q_OBJECT
 public:
  void attach(PageBridge* bridge);
  void detach(PageBridge* bridge);

  // Sends `name` with `payload` to the windows labelled `target`, or to all windows.
  // Safe to call from any thread: delivery happens on the main thread.
  void emit_event(const std::string& name, const Json& payload,
                  const std::optional<std::string>& target = std::nullopt) override;

 private:
  void deliver(const QString& name, const QString& payload, const std::optional<QString>& target);
  std::vector<QPointer<PageBridge>> bridges_;
};

}  // namespace qorvex::shell
