/*
 * Plays the notification service's side of the bus. Method calls arrive at a virtual object living
 * on `thread_`, which records each one and replies according to its settings; the tests change
 * those settings and read the records from their own thread, so both sides take the object's
 * mutex. Clicks and closings go the other way, as signals sent straight from the test's thread.
 */
#include "fake_notification_service.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariantMap>

namespace qorvex::testing {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QVariantMap as_map(const QVariant& value) {
  // A map nested in a message arrives still packed as a QDBusArgument and has to be unpacked; a
  // plain map takes the line below.
  if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  return value.toMap();
}

NotifyCall to_notify_call(const QVariantList& a) {
  NotifyCall call;
  // Notify has eight arguments. With any other number the call is still recorded, but with all
  // fields at their defaults, so a comparison with the expected call fails.
  if (a.size() != 8) return call;
  call.app_name = a[0].toString().toStdString();
  call.replaces_id = a[1].toUInt();
  call.app_icon = a[2].toString().toStdString();
  call.summary = a[3].toString().toStdString();
  call.body = a[4].toString().toStdString();
  // A flat list in which each action's key is followed by its label.
  for (const auto& s : a[5].toStringList()) call.actions.push_back(s.toStdString());
  const QVariantMap hints = as_map(a[6]);
  for (auto it = hints.begin(); it != hints.end(); ++it)
    call.hints[it.key().toStdString()] = it.value().toString().toStdString();
  call.expire_timeout = a[7].toInt();
  return call;
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup, so it must stay in NotifyCall's namespace.
// Without it, a failed comparison would not show the fields in readable form.
void PrintTo(const NotifyCall& c, std::ostream* out) {
  *out << "{app " << c.app_name << ", replaces " << c.replaces_id << ", icon " << c.app_icon << ", summary \""
       << c.summary << "\", body \"" << c.body << "\", actions [";
  for (const auto& a : c.actions) *out << '"' << a << "\" ";
  *out << "], hints {";
  for (const auto& [k, v] : c.hints) *out << k << '=' << v << ' ';
  *out << "}, timeout " << c.expire_timeout << '}';
}

class FakeNotificationService::Object : public QDBusVirtualObject {
 public:
  explicit Object(QStringList capabilities) : capabilities_(std::move(capabilities)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Held for the whole call, and the call is recorded before any reply goes out, so a caller
    // that has its answer finds the call in the list.
    std::lock_guard lock(mutex_);
    const QString method = message.member();
    methods_.push_back(method.toStdString());
    if (method == "GetCapabilities") {
      connection.send(message.createReply(QVariant(capabilities_)));
    } else if (method == "GetServerInformation") {
      connection.send(message.createReply(
          QVariantList{QStringLiteral("fake"), QStringLiteral("qorvex tests"), QStringLiteral("1"), QStringLiteral("1.2")}));
    } else if (method == "Get" && inhibited_ && message.arguments().value(1).toString() == QStringLiteral("Inhibited")) {
      // Get carries the interface and then the property name, hence argument 1 above. While no
      // value is set, Get falls through to the unknown-method error.
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*inhibited_))));
    } else if (method == "Notify") {
      // Recorded even when the call is then made to fail.
      notify_calls_.push_back(to_notify_call(message.arguments()));
      if (!error_name_.isEmpty()) {
        connection.send(message.createErrorReply(error_name_, error_message_));
      } else {
        // The first id is 1. A failed Notify uses up none, so ids count the successful calls.
        connection.send(message.createReply(QVariant::fromValue(uint(++last_id_))));
      }
    } else {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), method));
    }
    // Tells Qt that the message was dealt with, so that it sends no error reply of its own.
    return true;
  }

  mutable std::mutex mutex_;
  QStringList capabilities_;
  QString error_name_;
  QString error_message_;
  unsigned last_id_ = 0;
  std::optional<bool> inhibited_;
  std::vector<NotifyCall> notify_calls_;
  std::vector<std::string> methods_;
};

FakeNotificationService::FakeNotificationService(QDBusConnection bus, QStringList capabilities)
    : bus_(std::move(bus)), object_(std::make_unique<Object>(std::move(capabilities))) {
  thread_.start();
  // Moved before it is registered, so that the very first message is already handled on the
  // thread. The path is registered before the name, so whoever sees the name finds the object.
  object_->moveToThread(&thread_);
  registered_ = bus_.registerVirtualObject(kPath, object_.get(), QDBusConnection::SingleNode) &&
                bus_.registerService(kService);
}

FakeNotificationService::~FakeNotificationService() {
  // The name goes first so that no new calls are sent here, and the thread is finished before the
  // members go: the object must not be destroyed while handling a message, nor a QThread while
  // running.
  bus_.unregisterService(kService);
  bus_.unregisterObject(kPath);
  thread_.quit();
  thread_.wait();
}

void FakeNotificationService::fail_notify_with(const QString& name, const QString& message) {
  std::lock_guard lock(object_->mutex_);
  // An empty name makes Notify succeed again.
  object_->error_name_ = name;
  object_->error_message_ = message;
}

void FakeNotificationService::set_inhibited(std::optional<bool> inhibited) {
  std::lock_guard lock(object_->mutex_);
  object_->inhibited_ = inhibited;
}

std::vector<NotifyCall> FakeNotificationService::notify_calls() const {
  std::lock_guard lock(object_->mutex_);
  return object_->notify_calls_;
}

std::vector<std::string> FakeNotificationService::methods_called() const {
  std::lock_guard lock(object_->mutex_);
  return object_->methods_;
}

void FakeNotificationService::invoke_action(unsigned id, const QString& action_key) {
  // Sent to all listeners, without checking that the id was ever given out, so a test can also
  // play another program's notification.
  QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
  signal << uint(id) << action_key;
  bus_.send(signal);
}

void FakeNotificationService::close_notification(unsigned id) {
  QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
  signal << uint(id) << uint(2);  // dismissed by the user
  bus_.send(signal);
}

}  // namespace qorvex::testing
