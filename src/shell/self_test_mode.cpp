/*
 * Asks the desktop the questions of a self-test run: whether the web engine's helper program is in
 * place, whether the accessibility bus answers, and whether notifications are let through.
 * run_self_test_mode hands these to the checks as callables, and the checks' result becomes its
 * return value. Failures travel back as values with readable text. The two D-Bus probes make
 * blocking calls with a time limit each, so a silent bus delays the run but does not stop it.
 */
#include "shell/self_test_mode.h"

#include "platform/files.h"
#include "services/self_test_checks.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLibraryInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qorvex::shell {
namespace {

// A bus that does not answer holds the run up at most this long per call.
constexpr int kBusCallTimeoutMs = 5000;

std::string error_text(const QDBusError& error) {
  return (error.message() + QStringLiteral(" (") + error.name() + QStringLiteral(")")).toStdString();
}

// A failed or timed-out call carries its error in the reply message, not in the connection's
// lastError(), so it needs its own formatter. The result reads "message (error name)", as in
// error_text.
std::string reply_error(const QDBusMessage& reply) {
  return (reply.errorMessage() + QStringLiteral(" (") + reply.errorName() + QStringLiteral(")")).toStdString();
}

// The engine's Chromium version, once its helper program is where the engine looks for it.
Result<std::string> engine_version() {
  std::filesystem::path helper;
  // A path set in the environment wins over Qt's own folder; a variable that is set but empty
  // counts as not set.
  if (const char* path = std::getenv("QTWEBENGINEPROCESS_PATH"); path && *path)
    helper = path;
  else
    helper = std::filesystem::path(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath).toStdString()) /
             "QtWebEngineProcess";
  std::error_code ec;
  // A directory at this path fails the test with `ec` still clear. "No such file" is put in then,
  // as the text of a clear code would read like success.
  if (!std::filesystem::is_regular_file(helper, ec))
    return Error{helper.string() + ": " + os_error_text(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory))};
  return std::string(qWebEngineChromiumVersion());
}

// The accessibility bus that the session bus names, and its registry's desktop object.
// Runs on a thread of its own, with connections of its own.
std::optional<AutomationFailure> probe_accessibility() {
  const QString session_name = QStringLiteral("qorvex-self-test-session");
  const QString a11y_name = QStringLiteral("qorvex-self-test-a11y");
  // Named connections stay in Qt's table until they are disconnected by name, so the destructor
  // does it on every return path. Declared before `session` and `bus`, it runs after both handles
  // are gone.
  struct Disconnect {
    QString a, b;
    ~Disconnect() {
      QDBusConnection::disconnectFromBus(a);
      QDBusConnection::disconnectFromBus(b);
    }
  } disconnect{session_name, a11y_name};

  QDBusConnection session = QDBusConnection::connectToBus(QDBusConnection::SessionBus, session_name);
  if (!session.isConnected())
    return AutomationFailure{AutomationStage::kService, "session bus: " + error_text(session.lastError())};
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
  const QDBusMessage address = session.call(ask, QDBus::Block, kBusCallTimeoutMs);
  if (address.type() != QDBusMessage::ReplyMessage)
    return AutomationFailure{AutomationStage::kService, reply_error(address)};
  // value(0) of a reply without arguments is an invalid variant that turns into an empty string,
  // so a missing address and an empty one both end in the check below.
  const QString text = address.arguments().value(0).toString();
  if (text.isEmpty()) return AutomationFailure{AutomationStage::kService, "the accessibility bus has no address"};
  QDBusConnection bus = QDBusConnection::connectToBus(text, a11y_name);
  if (!bus.isConnected()) return AutomationFailure{AutomationStage::kService, error_text(bus.lastError())};

  QDBusMessage role = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                     QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                     QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"));
  // Only the kind of reply counts, not the role itself. With the address call before it, two
  // silent services cost up to 2 x 5000 ms, 10 s in all.
  const QDBusMessage desktop = bus.call(role, QDBus::Block, kBusCallTimeoutMs);
  if (desktop.type() != QDBusMessage::ReplyMessage)
    return AutomationFailure{AutomationStage::kDesktopElement, reply_error(desktop)};
  return std::nullopt;
}

}  // namespace

// An error means that no service could be reached. Once one has answered, any trouble in reading
// its setting gives "unknown" instead.
Result<int> notification_service_setting(QDBusConnection bus) {
  if (!bus.isConnected()) return Error{"session bus: " + error_text(bus.lastError())};
  const QString service = QStringLiteral("org.freedesktop.Notifications");
  const QString path = QStringLiteral("/org/freedesktop/Notifications");
  // The server's details are not used; a reply proves that a service is there, which lets a failed
  // property read below count as a missing property.
  const QDBusMessage info = bus.call(QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetServerInformation")),
                                     QDBus::Block, kBusCallTimeoutMs);
  if (info.type() != QDBusMessage::ReplyMessage) return Error{reply_error(info)};
  QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get.setArguments({service, QStringLiteral("Inhibited")});
  const QDBusMessage inhibited = bus.call(get, QDBus::Block, kBusCallTimeoutMs);
  if (inhibited.type() != QDBusMessage::ReplyMessage || inhibited.arguments().isEmpty()) return kNotifierSettingUnknown;
  // Properties.Get wraps its value in a D-Bus variant, so it is unwrapped first. The type is
  // checked before toBool(), which would also turn numbers and strings into a yes or no.
  const QVariant value = inhibited.arguments().front().value<QDBusVariant>().variant();
  if (value.typeId() != QMetaType::Bool) return kNotifierSettingUnknown;
  return value.toBool() ? kNotifierOffForUser : kNotifierEnabled;
}

int run_self_test_mode(const std::string& report_path, int argc, char** argv) {
  // The bus connections need the application object; nothing else of Qt runs here.
  QCoreApplication app(argc, argv);
  // The session bus is opened inside the lambda, so no connection is made until the check calls
  // it. `app` lives until this function returns, and so outlasts the checks.
  DesktopAnswers desktop{engine_version, probe_accessibility,
                         [] { return notification_service_setting(QDBusConnection::sessionBus()); }};
  return run_machine_self_test(report_path, desktop);
}

}  // namespace qorvex::shell
