#include "platform/linux/dbus/SameUserCalls.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

bool SameUserCalls::admit(const QDBusMessage &call, const QDBusConnection &connection)
{
    const QDBusReply<uint> uid = connection.interface()->serviceUid(call.service());
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    connection.send(call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Nur für den eigenen Benutzer")));
    return false;
}
