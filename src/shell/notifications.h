// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), and the commands of the front end:
//   notify {title, body, tag?, actions? [{id, label}], silent?} -> null
//       or "NOTIFICATION_FAILED: D-Bus error: <message> (<error name>)"
//   notifications_allowed {} -> boolean
// Both run on the main thread. When the user activates a notification, the main window
// receives "notification://activated" with {"tag", "action"}: `action` is the pressed
// button's id, or null for a click on the body, which also brings the main window forward.
#pragma once

#include "core/dispatch/dispatcher.h"
#include "base/result.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QDBusServiceWatcher;

namespace qorvex {
class DataFolders;
class EventSink;
}  // namespace qorvex

namespace qorvex::shell {

struct ToastAction {
  std::string id;     // comes back as `action` when the button is pressed
  std::string label;  // the button's caption
};

struct ToastRequest {
  std::string title;
  std::string body;
  std::optional<std::string> tag;  // only travels back with the activation
  std::vector<ToastAction> actions;
  bool silent = false;
};

// Decodes the arguments of `notify`; a button without `id` or `label` refuses the call.
Result<ToastRequest> decode_toast_request(const ArgReader& args);

class Notifications : public QObject {
  Q_OBJECT
 public:
  static constexpr std::size_t kMaxButtons = 3;
  // How long a call may hold the main thread up when the service does not answer.
  static constexpr int kCallTimeoutMs = 5000;

  // `bus` is normally the session bus; `show_main` brings the main window forward.
  Notifications(QDBusConnection bus, DataFolders& folders, EventSink& events, std::function<void()> show_main,
                QObject* parent = nullptr);
  ~Notifications() override;

  void register_commands(Dispatcher& dispatcher);

  // Hands one notification to the service. The error is the command's error text.
  Status show(const ToastRequest& request);
  // False only when this desktop has no notification service at all (none running and
  // none that the bus can start); true when that cannot be asked, so that no caller
  // drops a notification because the answer was unreadable.
  bool allowed();

 private slots:
  void on_action_invoked(uint id, const QString& action_key);
  void on_notification_closed(uint id, uint reason);
  void on_service_owner_changed();

 private:
  // The file URI of the notification icon, written into the local data folder when it is
  // missing; empty when the folder or the file cannot be made.
  QString icon_uri();
  // Whether the running service reads the body as markup; asked once per service owner.
  // An error when the service is missing or does not answer.
  Result<bool> body_is_markup();

  QDBusConnection bus_;
  DataFolders& folders_;
  EventSink& events_;
  std::function<void()> show_main_;
  QDBusServiceWatcher* watcher_;
  std::optional<bool> body_markup_;
  // The tag of each notification shown by this process, by the service's id, until the
  // service reports it closed.
  std::map<std::uint32_t, std::optional<std::string>> tags_;
};

}  // namespace qorvex::shell
