#include "shell/guard/atspi_ref.h"

#include <QDBusMetaType>

#include <mutex>

namespace qorvex::shell {

QDBusArgument& operator<<(QDBusArgument& out, const AtspiRef& ref) {
  out.beginStructure();
  out << ref.service << ref.path;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, AtspiRef& ref) {
  in.beginStructure();
  in >> ref.service >> ref.path;
  in.endStructure();
  return in;
}

void register_atspi_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    qDBusRegisterMetaType<AtspiRef>();
    qDBusRegisterMetaType<QList<AtspiRef>>();
  });
}

}  // namespace qorvex::shell
