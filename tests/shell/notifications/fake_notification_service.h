// A notification service for tests: it owns org.freedesktop.Notifications on the bus,
// records every call, answers Notify with increasing ids and sends the signals a real
// service sends when the user clicks. It answers on a thread of its own, because the code
// under test calls it synchronously from the main thread.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qorvex::testing {

// One Notify call, in plain types so that tests can compare whole calls.
struct NotifyCall {
  std::string app_name;
  unsigned replaces_id = 0;
  std::string app_icon;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  std::map<std::string, std::string> hints;  // values as text: "true", "uz.qorvex.companion"
  int expire_timeout = 0;

  bool operator==(const NotifyCall&) const = default;
};
void PrintTo(const NotifyCall& call, std::ostream* out);

class FakeNotificationService {
 public:
  // Registers the service on `bus` (a connection of its own) until destroyed.
  explicit FakeNotificationService(QDBusConnection bus, QStringList capabilities = {"actions", "body"});
  ~FakeNotificationService();
  FakeNotificationService(const FakeNotificationService&) = delete;
  FakeNotificationService& operator=(const FakeNotificationService&) = delete;

  bool registered() const { return registered_; }
  // Makes every later Notify fail with this D-Bus error.
  void fail_notify_with(const QString& name, const QString& message);

  // The "Inhibited" property the service reports; by default it reports none.
  void set_inhibited(std::optional<bool> inhibited);

  std::vector<NotifyCall> notify_calls() const;
  std::vector<std::string> methods_called() const;

  // What a service sends when the user presses a button or clicks the body ("default"),
  // and when a notification goes away.
  void invoke_action(unsigned id, const QString& action_key);
  void close_notification(unsigned id);

 private:
  class Object;

  QDBusConnection bus_;
  QThread thread_;
  std::unique_ptr<Object> object_;
  bool registered_ = false;
};

}  // namespace qorvex::testing
