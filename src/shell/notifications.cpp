/*
 * Sends desktop notifications over D-Bus and reports clicks on them to the front end. A notify
 * call is decoded in full; show then learns whether the service reads markup, makes a blocking
 * Notify call and files the request's tag under the id that comes back. A later ActionInvoked
 * signal looks that id up in tags_ and emits the activation event, and NotificationClosed removes
 * it. A change of service owner empties the table and the remembered markup answer, since both
 * belong to the service that gave them.
 */
#include "shell/notifications.h"

#include "build_config.h"
#include "core/dispatch/event_sink.h"
#include "core/folders/data_folders.h"
#include "core/dispatch/with_args.h"
#include "platform/files.h"
#include "base/error_codes.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QUrl>
#include <QVariantMap>

#include <filesystem>
#include <system_error>

namespace qorvex::shell {
namespace {

namespace fs = std::filesystem;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action that the service reports for a click on the notification's body.
const QString kDefaultAction = QStringLiteral("default");
constexpr char kIconFileName[] = "toast-icon.png";
constexpr char kIconResource[] = ":/qorvex/app-icon.png";
// Services that never report closed notifications must not make the table grow forever.
constexpr std::size_t kMaxRemembered = 256;
// Let the service choose how long the notification stays, as the user configured it.
constexpr int kServerDefaultTimeout = -1;

// The name in brackets is added only when there is a message; otherwise the name stands alone, so
// the text does not end up with an empty message before the brackets.
Error failure(const QDBusError& error) {
  std::string detail = "D-Bus error: ";
  if (!error.message().isEmpty()) {
    detail += error.message().toStdString() + " (" + error.name().toStdString() + ")";
  } else {
    detail += error.name().toStdString();
  }
  return make_error(error_code::kNotificationFailed, detail);
}

// Goes over the text once, so the "&" of an escape just written is not escaped again: "<b>&"
// becomes "&lt;b&gt;&amp;".
QString escape_markup(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u'&') {
      out += QStringLiteral("&amp;");
    } else if (c == u'<') {
      out += QStringLiteral("&lt;");
    } else if (c == u'>') {
      out += QStringLiteral("&gt;");
    } else {
      out += c;
    }
  }
  return out;
}

QDBusMessage method_call(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

// The first argument that does not fit ends the decoding with its error, so no partly filled
// request gets out.
Result<ToastRequest> decode_toast_request(const ArgReader& args) {
  // "actions" and "silent" are read after these three, so their errors come after.
  auto texts = with_args(
      [](std::string title, std::string body, std::optional<std::string> tag) -> Result<ToastRequest> {
        ToastRequest request;
        request.title = std::move(title);
        request.body = std::move(body);
        request.tag = std::move(tag);
        return request;
      },
      args.text("title"), args.text("body"), args.optional_text("tag"));
  if (!texts) return texts.error_value();
  ToastRequest request = std::move(texts).value();

  auto actions = args.value("actions");
  // A missing or null "actions" leaves the list empty.
  if (actions && !actions->is_null()) {
    if (!actions->is_array())
      return args.invalid("actions", "invalid type: " + describe_json(*actions) + ", expected a sequence");
    // Every item is checked, also those past kMaxButtons: a malformed fourth button refuses the
    // call, while a well-formed one is dropped later by show.
    for (const auto& item : *actions) {
      if (!item.is_object())
        return args.invalid("actions", "invalid type: " + describe_json(item) + ", expected struct ToastAction");
      RecordReader fields(args, "actions", item);
      auto added = with_args(
          [&request](std::string id, std::string label) -> Status {
            request.actions.push_back({std::move(id), std::move(label)});
            return ok_status();
          },
          fields.text("id"), fields.text("label"));
      if (!added) return added.error_value();
    }
  }

  auto silent = args.optional_boolean("silent");
  if (!silent) return silent.error_value();
  request.silent = silent->value_or(false);
  return request;
}

Notifications::Notifications(QDBusConnection bus, DataFolders& folders, EventSink& events,
                             std::function<void()> show_main, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      folders_(folders),
      events_(events),
      show_main_(std::move(show_main)),
      watcher_(new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &Notifications::on_service_owner_changed);
  // The slots are named by text through SLOT, so renaming one or changing its parameters still
  // compiles but breaks the connection at run time. Change the slot, this call and the matching
  // one in the destructor together.
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(on_action_invoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(on_notification_closed(uint, uint)));
}

Notifications::~Notifications() {
  bus_.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(on_action_invoked(uint, QString)));
  bus_.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(on_notification_closed(uint, uint)));
}

void Notifications::register_commands(Dispatcher& d) {
  // Both commands stay on the main thread: tags_ and body_markup_ have no lock, and the D-Bus
  // slots use them as well.
  d.add({"notify", RunOn::Main, [this](const ArgReader& a, const CallContext&) -> CommandResult {
           auto request = decode_toast_request(a);
           if (!request) return request.error_value();
           if (Status shown = show(*request); !shown.ok()) return shown.error_value();
           return Json(nullptr);
         }});
  d.add({"notifications_allowed", RunOn::Main,
         [this](const ArgReader&, const CallContext&) -> CommandResult { return Json(allowed()); }});
}

// Makes up to two blocking calls, each limited to kCallTimeoutMs. A service that answers both just
// within 5 s therefore holds the main thread for almost 10 s.
Status Notifications::show(const ToastRequest& request) {
  if (!bus_.isConnected()) {
    QDBusError error = bus_.lastError();
    // A connection that never recorded an error gives an invalid one with nothing to report, so a
    // Disconnected error is made up for the caller.
    if (!error.isValid()) error = QDBusError(QDBusError::Disconnected, QStringLiteral("not connected to the session bus"));
    return failure(error);
  }

  // The body is plain text to us; a service that reads markup would otherwise turn "<b>"
  // into bold or swallow "&".
  auto markup = body_is_markup();
  // An error here means the service is missing or silent, so Notify is not tried.
  if (!markup) return markup.error_value();
  QString body = QString::fromStdString(request.body);
  if (*markup) body = escape_markup(body);

  // A click on the body reports the default action; the buttons follow it as key and label.
  QStringList actions{kDefaultAction, QString()};
  // Keys and labels alternate in one flat list. Four requested buttons give 2 + 3 * 2 = 8 entries:
  // the default pair and the first three buttons.
  for (std::size_t i = 0; i < request.actions.size() && i < kMaxButtons; ++i) {
    actions << QString::fromStdString(request.actions[i].id) << QString::fromStdString(request.actions[i].label);
  }

  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QString::fromUtf8(build::kIdentifier));
  if (request.silent) hints.insert(QStringLiteral("suppress-sound"), true);

  QDBusMessage call = method_call(QStringLiteral("Notify"));
  // Arguments go by position and type. The 0 asks for a new notification instead of replacing an
  // earlier one, and the cast matters because a plain 0 would be sent as a signed integer.
  call << QString::fromUtf8(build::kProductName) << uint(0) << icon_uri() << QString::fromStdString(request.title)
       << body << actions << hints << kServerDefaultTimeout;
  // Block waits without running the event loop, so the click and close slots cannot run before the
  // id is stored below.
  QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) return failure(QDBusError(reply));
  // Without an id a later click could not be matched to its tag, so an empty reply counts as a
  // failure.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return failure(QDBusError(QDBusError::InvalidSignature, QStringLiteral("the service gave no notification id")));

  const auto id = reply.arguments().first().toUInt();
  // An id that the service gives again takes the new request's tag. The map is ordered by id, so
  // the trim below removes the smallest one: at 257 entries one goes, and a later click on it is
  // ignored.
  tags_.insert_or_assign(id, request.tag);
  while (tags_.size() > kMaxRemembered) tags_.erase(tags_.begin());
  return ok_status();
}

// Asks the bus, not the notification service: first whether the name is registered, then whether
// it could be started. Only two readable answers that both say no give false.
bool Notifications::allowed() {
  if (!bus_.isConnected()) return true;
  QDBusConnectionInterface* bus = bus_.interface();
  if (!bus) return true;
  auto running = bus->isServiceRegistered(kService);
  if (!running.isValid() || running.value()) return true;
  auto startable = bus->activatableServiceNames();
  if (!startable.isValid()) return true;
  return startable.value().contains(kService);
}

// The entry stays after a click, so each further press is reported until the service closes the
// notification. A button whose id is empty or "default" is treated as a click on the body: the
// window comes forward and `action` is null.
void Notifications::on_action_invoked(uint id, const QString& action_key) {
  auto it = tags_.find(id);
  if (it == tags_.end()) return;  // another program's notification
  Json action = nullptr;
  if (action_key.isEmpty() || action_key == kDefaultAction) {
    if (show_main_) show_main_();
  } else {
    action = action_key.toStdString();
  }
  Json payload = Json::object();
  payload["tag"] = it->second ? Json(*it->second) : Json(nullptr);
  payload["action"] = std::move(action);
  events_.emit_event("notification://activated", payload, "main");
}

// The signal also comes for other programs' notifications; erasing an id that is not in the table
// does nothing.
void Notifications::on_notification_closed(uint id, uint) { tags_.erase(id); }

void Notifications::on_service_owner_changed() {
  // A new service numbers its notifications afresh: the old ids now name other ones.
  tags_.clear();
  // The new service may treat bodies differently, so the next show asks again.
  body_markup_.reset();
}

// A failure here does not stop the notification: show sends it with an empty icon. symlink_status
// looks at the link itself, so even a link to a missing file counts as present and is not
// overwritten.
QString Notifications::icon_uri() {
  auto folder = folders_.ensure_app_local_data_dir();
  if (!folder) return {};
  const fs::path path = join_file_name(*folder, kIconFileName);
  std::error_code ec;
  // Whatever is there is used: the user may have put another picture in its place.
  if (!fs::exists(fs::symlink_status(path, ec))) {
    QFile resource(QString::fromUtf8(kIconResource));
    if (!resource.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = resource.readAll();
    const std::string_view icon(bytes.constData(), std::size_t(bytes.size()));
    if (!system_file_system().write_atomically(path, icon).ok()) return {};
  }
  // Encoding keeps the URI valid for odd folder names: a space in the path becomes "%20".
  return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
}

// Gives the remembered answer if there is one. Otherwise a silent or missing service is an error,
// and any other failed question counts as plain text.
Result<bool> Notifications::body_is_markup() {
  if (body_markup_) return *body_markup_;
  QDBusMessage reply = bus_.call(method_call(QStringLiteral("GetCapabilities")), QDBus::Block, kCallTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    const QDBusError error(reply);
    // No service, or one that does not answer: Notify would fail the same way, after
    // holding the main thread up a second time.
    switch (error.type()) {
      case QDBusError::ServiceUnknown:
      case QDBusError::NoReply:
      case QDBusError::Timeout:
      case QDBusError::TimedOut:
      case QDBusError::Disconnected:
        return failure(error);
      default:
        return false;  // a service without the question; not remembered
    }
  }
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  // Only a real answer is remembered; the false results above leave body_markup_ empty, so the
  // next show asks again. A list of "body" and "actions" alone gives false.
  body_markup_ = reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
  return *body_markup_;
}

}  // namespace qorvex::shell
