#include "shell/guard/atspi_accessibility.h"

#include "shell/guard/atspi_ref.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <vector>

namespace qorvex::shell {
namespace {

using Clock = std::chrono::steady_clock;

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// AT-SPI roles and states the search looks at.
constexpr uint32_t kRoleComboBox = 11;
constexpr uint32_t kRoleDialog = 16;
constexpr uint32_t kRoleFrame = 23;
constexpr uint32_t kRolePushButton = 43;
constexpr uint32_t kRoleToggleButton = 62;
constexpr uint32_t kRoleWindow = 69;
constexpr uint32_t kRoleEditbar = 77;
constexpr uint32_t kRoleEntry = 79;
constexpr uint32_t kRoleDocumentFrame = 82;
constexpr uint32_t kRoleDocumentWeb = 95;
constexpr uint32_t kStateActive = 1;
constexpr uint32_t kStateEditable = 7;

// A search stops after this many objects even within its time.
constexpr int kSearchNodeLimit = 4000;
// Buttons kept from one search; the guard never asks for more.
constexpr std::size_t kButtonsKept = 64;

int timeout_ms(std::chrono::milliseconds left) {
  return static_cast<int>(std::clamp<int64_t>(left.count(), 1, kAtspiCallLimit.count()));
}

// Calls on one object, each bounded by the time left to the caller.
class AtspiCalls {
 public:
  AtspiCalls(QDBusConnection bus, Clock::time_point deadline) : bus_(std::move(bus)), deadline_(deadline) {}

  bool expired() const { return Clock::now() >= deadline_; }

  std::optional<QList<QVariant>> call(const AtspiRef& ref, const QString& interface, const QString& method,
                                      const QList<QVariant>& args = {}) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path.path(), interface, method);
    message.setArguments(args);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, timeout_ms(left));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments();
  }

  std::optional<std::vector<AtspiRef>> children(const AtspiRef& ref) {
    auto reply = call(ref, kAccessible, QStringLiteral("GetChildren"));
    if (!reply || reply->front().userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const auto refs = qdbus_cast<QList<AtspiRef>>(reply->front().value<QDBusArgument>());
    std::vector<AtspiRef> out;
    for (const AtspiRef& child : refs) {
      if (!child.service.isEmpty() && child.path.path() != QStringLiteral("/org/a11y/atspi/null")) out.push_back(child);
    }
    return out;
  }

  // The process that owns a connection of the bus.
  std::optional<uint32_t> unix_pid(const QString& service) {
    const AtspiRef bus{QStringLiteral("org.freedesktop.DBus"), QDBusObjectPath(QStringLiteral("/org/freedesktop/DBus"))};
    auto reply = call(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {service});
    if (!reply) return std::nullopt;
    bool ok = false;
    const uint32_t pid = reply->front().toUInt(&ok);
    return ok ? std::optional<uint32_t>(pid) : std::nullopt;
  }

  std::optional<uint32_t> role(const AtspiRef& ref) {
    auto reply = call(ref, kAccessible, QStringLiteral("GetRole"));
    if (!reply) return std::nullopt;
    bool ok = false;
    const uint32_t value = reply->front().toUInt(&ok);
    return ok ? std::optional<uint32_t>(value) : std::nullopt;
  }

  bool has_state(const AtspiRef& ref, uint32_t state) {
    auto reply = call(ref, kAccessible, QStringLiteral("GetState"));
    if (!reply || reply->front().userType() != qMetaTypeId<QDBusArgument>()) return false;
    const auto words = qdbus_cast<QList<uint>>(reply->front().value<QDBusArgument>());
    const auto word = static_cast<qsizetype>(state / 32);
    return word < words.size() && (words[word] >> (state % 32)) & 1u;
  }

  std::optional<QString> name(const AtspiRef& ref) {
    auto reply = call(ref, kProperties, QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
    if (!reply) return std::nullopt;
    return reply->front().value<QDBusVariant>().variant().toString();
  }

  std::optional<QString> text(const AtspiRef& ref) {
    auto reply = call(ref, kText, QStringLiteral("GetText"), {0, -1});
    if (!reply || reply->front().userType() != QMetaType::QString) return std::nullopt;
    return reply->front().toString();
  }

  // Visits the tree below `top` depth first, in child order, leaving out page content;
  // stops when `visit` returns false, the time is up or the node limit is reached.
  void walk(const AtspiRef& top, const std::function<bool(const AtspiRef&, uint32_t role)>& visit) {
    std::vector<AtspiRef> pending;
    if (auto kids = children(top)) pending.assign(kids->rbegin(), kids->rend());
    int visited = 0;
    while (!pending.empty() && visited < kSearchNodeLimit && !expired()) {
      const AtspiRef node = pending.back();
      pending.pop_back();
      ++visited;
      const auto node_role = role(node);
      if (!node_role) continue;
      if (!visit(node, *node_role)) return;
      if (*node_role == kRoleDocumentWeb || *node_role == kRoleDocumentFrame) continue;
      if (auto kids = children(node)) pending.insert(pending.end(), kids->rbegin(), kids->rend());
    }
  }

 private:
  QDBusConnection bus_;
  Clock::time_point deadline_;
};

// The process behind a bus name, remembered: a bus never hands a unique name out twice.
std::optional<uint32_t> pid_of(const QString& service, AtspiCalls& calls, QHash<QString, uint32_t>& known) {
  if (auto found = known.constFind(service); found != known.constEnd()) return *found;
  auto pid = calls.unix_pid(service);
  if (pid) known.insert(service, *pid);
  return pid;
}

Clock::time_point call_deadline() { return Clock::now() + kAtspiCallLimit; }

class AtspiTextField final : public AccessibleTextField {
 public:
  AtspiTextField(QDBusConnection bus, AtspiRef field) : bus_(std::move(bus)), field_(std::move(field)) {}

  std::optional<std::string> current_text() override {
    AtspiCalls calls(bus_, call_deadline());
    auto text = calls.text(field_);
    if (!text) return std::nullopt;
    return text->toStdString();
  }

 private:
  QDBusConnection bus_;
  AtspiRef field_;
};

class AtspiWindow final : public AccessibleWindow {
 public:
  AtspiWindow(QDBusConnection bus, AtspiRef frame) : bus_(std::move(bus)), frame_(std::move(frame)) {}

  std::unique_ptr<AccessibleTextField> find_address_bar() override {
    AtspiCalls calls(bus_, call_deadline());
    std::optional<AtspiRef> found;
    calls.walk(frame_, [&](const AtspiRef& node, uint32_t role) {
      const bool field = role == kRoleEntry || role == kRoleEditbar ||
                         (role == kRoleComboBox && calls.has_state(node, kStateEditable));
      if (field) found = node;
      return !found;
    });
    if (!found) return nullptr;
    return std::make_unique<AtspiTextField>(bus_, *found);
  }

  std::vector<std::string> button_names(std::size_t limit) override {
    limit = std::min(limit, kButtonsKept);
    if (limit == 0) return {};
    AtspiCalls calls(bus_, call_deadline());
    std::vector<std::string> names;
    std::size_t seen = 0;
    calls.walk(frame_, [&](const AtspiRef& node, uint32_t role) {
      if (role != kRolePushButton && role != kRoleToggleButton) return true;
      ++seen;
      if (auto name = calls.name(node)) names.push_back(name->toStdString());
      return seen < limit;
    });
    return names;
  }

 private:
  QDBusConnection bus_;
  AtspiRef frame_;
};

}  // namespace

AtspiAccessibilityProbe::AtspiAccessibilityProbe(QString session_bus_address)
    : session_address_(std::move(session_bus_address)),
      connection_name_(QStringLiteral("qorvex-accessibility-%1").arg(reinterpret_cast<quintptr>(this))) {}

AtspiAccessibilityProbe::~AtspiAccessibilityProbe() {
  if (bus_) QDBusConnection::disconnectFromBus(connection_name_);
  if (!session_address_.isEmpty()) QDBusConnection::disconnectFromBus(connection_name_ + QStringLiteral("-session"));
}

bool AtspiAccessibilityProbe::connect() {
  register_atspi_types();
  QDBusConnection session = session_address_.isEmpty()
                                ? QDBusConnection::sessionBus()
                                : QDBusConnection::connectToBus(session_address_, connection_name_ + QStringLiteral("-session"));
  if (!session.isConnected()) return false;
  QDBusMessage request = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("GetAddress"));
  const QDBusMessage reply = session.call(request, QDBus::Block, static_cast<int>(kAtspiCallLimit.count()));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  const QString address = reply.arguments().front().toString();
  if (address.isEmpty()) return false;
  QDBusConnection bus = QDBusConnection::connectToBus(address, connection_name_);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(connection_name_);
    return false;
  }
  bus_ = bus;
  return true;
}

std::unique_ptr<AccessibleWindow> AtspiAccessibilityProbe::window(const ActiveWindow& window, std::string_view title) {
  if (!bus_ || window.pid == 0) return nullptr;
  AtspiCalls calls(*bus_, call_deadline());
  const auto programs = calls.children(AtspiRef{kRegistry, QDBusObjectPath(kRootPath)});
  if (!programs) return nullptr;

  std::vector<AtspiRef> frames;
  for (const AtspiRef& program : *programs) {
    if (pid_of(program.service, calls, pids_) != window.pid) continue;
    for (const AtspiRef& child : calls.children(program).value_or(std::vector<AtspiRef>{})) {
      const auto role = calls.role(child);
      if (role == kRoleFrame || role == kRoleWindow || role == kRoleDialog) frames.push_back(child);
    }
  }
  if (frames.empty()) return nullptr;

  const AtspiRef* chosen = nullptr;
  for (const AtspiRef& frame : frames) {
    if (calls.has_state(frame, kStateActive)) {
      chosen = &frame;
      break;
    }
  }
  // Browsers keep hidden helper frames without a name beside their windows, and a frame's
  // name need not be the window's title word for word.
  const QString wanted = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
  std::vector<const AtspiRef*> named;
  for (std::size_t i = 0; !chosen && i < frames.size(); ++i) {
    const auto name = calls.name(frames[i]);
    if (name == wanted) chosen = &frames[i];
    if (name && !name->isEmpty()) named.push_back(&frames[i]);
  }
  if (!chosen && named.size() == 1) chosen = named.front();
  if (!chosen && frames.size() == 1) chosen = &frames.front();
  if (!chosen) return nullptr;
  return std::make_unique<AtspiWindow>(*bus_, *chosen);
}

}  // namespace qorvex::shell
