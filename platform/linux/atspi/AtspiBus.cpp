#include "platform/linux/atspi/AtspiBus.h"

#include "platform/linux/dbus/DBusSignalRelay.h"

#include <QCoro/QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

AtspiBus::AtspiBus(int timeoutMs)
    : m_watcher(busService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForOwnerChange)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     [this](const QString &, const QString &, const QString &owner) {
                         m_present = !owner.isEmpty();
                         m_enabled = false;
                         if (*m_present)
                             refreshEnabled();
                     });
    DBusSignalRelay::connect(session,
                             {busService, busPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                              QStringLiteral("sa{sv}as")},
                             this, [this](const QDBusMessage &message) {
                                 const QList<QVariant> arguments = message.arguments();
                                 if (arguments.size() < 2 || arguments[0].toString() != statusInterface)
                                     return;
                                 const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
                                 if (const auto it = changed.find(QStringLiteral("IsEnabled")); it != changed.end())
                                     m_enabled = it->toBool();
                             });
    // The one question that waits, bounded: callers want an answer on their first read. It does
    // not start the accessibility bus; asking for trust does.
    QDBusMessage query = enabledQuery();
    query.setAutoStartService(false);
    const QDBusMessage reply = session.call(query, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        m_present = true;
        m_enabled = !reply.arguments().isEmpty()
            && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    } else {
        m_present = reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
            && reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
        m_enabled = false;
    }
}

QDBusMessage AtspiBus::enabledQuery()
{
    QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Get"));
    message.setArguments({statusInterface, QStringLiteral("IsEnabled")});
    return message;
}

void AtspiBus::refreshEnabled()
{
    if (m_refreshing || !QDBusConnection::sessionBus().isConnected())
        return;
    m_refreshing = true;
    askEnabled(m_lifetime.token());
}

QCoro::Task<> AtspiBus::askEnabled(LifetimeToken alive)
{
    const QDBusPendingReply<QDBusVariant> reply
        = co_await QDBusPendingReply<QDBusVariant>(QDBusConnection::sessionBus().asyncCall(enabledQuery()));
    if (!alive)
        co_return;
    m_refreshing = false;
    if (reply.isValid())
        m_enabled = reply.value().variant().toBool();
}

void AtspiBus::enable()
{
    QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Set"));
    message.setArguments({statusInterface, QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
    setEnabled(message, m_lifetime.token());
    m_present = true;
    m_enabled = true;
}

QCoro::Task<> AtspiBus::setEnabled(QDBusMessage message, LifetimeToken alive)
{
    const QDBusPendingReply<> reply = co_await QDBusPendingReply<>(QDBusConnection::sessionBus().asyncCall(message));
    if (!alive || !reply.isError())
        co_return;
    m_enabled = false;
    if (reply.error().type() == QDBusError::ServiceUnknown)
        m_present = false;
    else
        refreshEnabled();
}
