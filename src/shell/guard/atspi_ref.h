// A reference to an object on the accessibility bus, as AT-SPI passes it around: the bus
// name of the program that serves it and its object path (D-Bus signature "(so)").
#pragma once

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QString>

namespace qorvex::shell {

struct AtspiRef {
  QString service;
  QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& out, const AtspiRef& ref);
const QDBusArgument& operator>>(const QDBusArgument& in, AtspiRef& ref);

// Makes AtspiRef and lists of it known to Qt's D-Bus marshalling. Safe to call again and
// from any thread.
void register_atspi_types();

}  // namespace qorvex::shell

Q_DECLARE_METATYPE(qorvex::shell::AtspiRef)
