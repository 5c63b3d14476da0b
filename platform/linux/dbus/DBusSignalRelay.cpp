#include "platform/linux/dbus/DBusSignalRelay.h"

#include <QMetaMethod>

bool DBusSignalRelay::connect(QDBusConnection bus, const Match &match, QObject *context, Handler handler)
{
    auto *relay = new DBusSignalRelay(context);
    QObject::connect(relay, &DBusSignalRelay::received, context, std::move(handler));
    // The code Qt's member strings begin with: '2' marks a signal.
    const QByteArray member
        = QByteArray::number(QSIGNAL_CODE) + QMetaMethod::fromSignal(&DBusSignalRelay::received).methodSignature();
    if (bus.connect(match.service, match.path, match.interface, match.name, match.signature, relay, member.constData()))
        return true;
    delete relay;
    return false;
}
