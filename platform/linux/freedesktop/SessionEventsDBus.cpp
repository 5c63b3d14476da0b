#include "platform/linux/freedesktop/SessionEventsDBus.h"

#include "platform/linux/dbus/DBusSignalRelay.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A signal's argument; an invalid value when the sender sent fewer.
QVariant argument(const QDBusMessage &message, int index)
{
    const QList<QVariant> arguments = message.arguments();
    return index < arguments.size() ? arguments.at(index) : QVariant();
}

} // namespace

SessionEventsDBus::SessionEventsDBus(QDBusConnection systemBus, QDBusConnection sessionBus)
    : m_system(std::move(systemBus)), m_session(std::move(sessionBus))
{
    if (m_system.isConnected()) {
        // Only logind's own signals: the sender is matched by its bus name.
        DBusSignalRelay::connect(m_system, {kLogin1, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b")}, this,
                                 [this](const QDBusMessage &message) {
                                     if (argument(message, 0).toBool())
                                         emit willSleep();
                                 });
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin1, kManagerPath, kManager,
                                                           QStringLiteral("GetSessionByPID"));
        call << quint32(QCoreApplication::applicationPid());
        auto *watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            QDBusPendingReply<QDBusObjectPath> reply = *w;
            w->deleteLater();
            // Without a session of our own (started outside a login), "auto" names the caller's.
            watchSession(reply.isValid() ? reply.value().path() : QStringLiteral("/org/freedesktop/login1/session/auto"));
        });
    }
    if (m_session.isConnected()) {
        const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
        DBusSignalRelay::connect(m_session,
                                 {screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), screenSaver,
                                  QStringLiteral("ActiveChanged"), QStringLiteral("b")},
                                 this, [this](const QDBusMessage &message) {
                                     if (argument(message, 0).toBool())
                                         emit screenLocked();
                                 });
    }
}

void SessionEventsDBus::watchSession(const QString &path)
{
    DBusSignalRelay::connect(m_system, {kLogin1, path, kSession, QStringLiteral("Lock"), QString()}, this,
                             [this](const QDBusMessage &) { emit screenLocked(); });
    DBusSignalRelay::connect(m_system, {kLogin1, path, kProperties, QStringLiteral("PropertiesChanged"), QStringLiteral("sa{sv}as")}, this,
                             [this](const QDBusMessage &message) {
                                 const QVariantMap changed = qdbus_cast<QVariantMap>(argument(message, 1));
                                 const auto active = changed.find(QStringLiteral("Active"));
                                 if (argument(message, 0).toString() == kSession && active != changed.end()
                                     && !active->toBool())
                                     emit sessionResignedActive();
                             });
}
