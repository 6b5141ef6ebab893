/*
 * Carries events from native code to the pages: emit_event() turns its arguments into Qt strings
 * and passes them to the hub's own thread, where deliver() hands them to the attached bridges.
 */
#include "shell/event_hub.h"

#include "shell/page_bridge.h"

#include <QMetaObject>

#include <algorithm>

namespace qorvex::shell {

void EventHub::attach(PageBridge* bridge) { bridges_.emplace_back(bridge); }

void EventHub::detach(PageBridge* bridge) {
  std::erase_if(bridges_, [bridge](const QPointer<PageBridge>& b) { return b.isNull() || b == bridge; });
}

void EventHub::emit_event(const std::string& name, const Json& payload,
                          const std::optional<std::string>& target) {
  QString qname = QString::fromStdString(name);
  QString qpayload = QString::fromStdString(payload.dump());
  std::optional<QString> qtarget;
  if (target) qtarget = QString::fromStdString(*target);
  // On the hub's own thread this delivers before returning; from another thread it is queued, so
  // the lambda captures copies.
  QMetaObject::invokeMethod(this, [this, qname, qpayload, qtarget] { deliver(qname, qpayload, qtarget); },
                            Qt::AutoConnection);
}

void EventHub::deliver(const QString& name, const QString& payload, const std::optional<QString>& target) {
  for (const auto& bridge : bridges_) {
    if (bridge.isNull()) continue;
    if (target && bridge->label() != *target) continue;
    bridge->deliver_event(name, payload);
  }
}

}  // namespace qorvex::shell
