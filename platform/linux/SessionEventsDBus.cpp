#include "platform/linux/SessionEventsDBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

SessionEventsDBus::SessionEventsDBus(QDBusConnection systemBus, QDBusConnection sessionBus)
    : m_system(std::move(systemBus)), m_session(std::move(sessionBus))
{
    if (m_system.isConnected()) {
        // Only logind's own signals: the sender is matched by its bus name.
        m_system.connect(kLogin1, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
                         SLOT(onPrepareForSleep(bool)));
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
        m_session.connect(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                          QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                          SLOT(onScreenSaverActiveChanged(bool)));
    }
}

void SessionEventsDBus::watchSession(const QString &path)
{
    m_system.connect(kLogin1, path, kSession, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
    m_system.connect(kLogin1, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
}

void SessionEventsDBus::onPrepareForSleep(bool start)
{
    if (start)
        emit willSleep();
}

void SessionEventsDBus::onSessionLock()
{
    emit screenLocked();
}

void SessionEventsDBus::onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                   const QStringList &)
{
    if (interface == kSession && changed.contains(QStringLiteral("Active")) && !changed.value(QStringLiteral("Active")).toBool())
        emit sessionResignedActive();
}

void SessionEventsDBus::onScreenSaverActiveChanged(bool active)
{
    if (active)
        emit screenLocked();
}
