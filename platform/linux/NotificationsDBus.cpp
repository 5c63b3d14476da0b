#include "platform/linux/NotificationsDBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// -1: the server's own display time.
constexpr int kDefaultTimeout = -1;

QString describe(const QDBusError &error)
{
    if (error.type() == QDBusError::ServiceUnknown)
        return QStringLiteral("Kein Mitteilungsdienst auf dem Sitzungsbus.");
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
        return QStringLiteral("Der Mitteilungsdienst antwortet nicht.");
    return QStringLiteral("Der Mitteilungsdienst meldet einen Fehler (") + error.name() + QLatin1Char(')');
}

const QString kNoBus = QStringLiteral("Keine Verbindung zum Sitzungsbus.");

} // namespace

NotificationsDBus::NotificationsDBus(QString applicationName, QDBusConnection connection)
    : m_applicationName(std::move(applicationName)), m_connection(std::move(connection))
{
}

bool NotificationsDBus::isAvailable() const
{
    return m_connection.isConnected();
}

void NotificationsDBus::requestAuthorization(AuthorizationHandler done)
{
    if (!m_connection.isConnected()) {
        done(false, kNoBus);
        return;
    }
    // The service counts when it runs now or the bus can start it on demand.
    const QDBusMessage ask = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                            QStringLiteral("ListActivatableNames"));
    const QDBusMessage askOwner
        = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("NameHasOwner"))
        << kService;
    auto *ownerWatcher = new QDBusPendingCallWatcher(m_connection.asyncCall(askOwner));
    QDBusConnection connection = m_connection;
    QObject::connect(ownerWatcher, &QDBusPendingCallWatcher::finished, ownerWatcher,
                     [done, connection, ask](QDBusPendingCallWatcher *w) mutable {
                         w->deleteLater();
                         const QDBusPendingReply<bool> owned = *w;
                         if (owned.isError()) {
                             done(false, describe(owned.error()));
                             return;
                         }
                         if (owned.value()) {
                             done(true, QString());
                             return;
                         }
                         auto *listWatcher = new QDBusPendingCallWatcher(connection.asyncCall(ask));
                         QObject::connect(listWatcher, &QDBusPendingCallWatcher::finished, listWatcher,
                                          [done](QDBusPendingCallWatcher *lw) {
                                              lw->deleteLater();
                                              const QDBusPendingReply<QStringList> names = *lw;
                                              if (names.isError())
                                                  done(false, describe(names.error()));
                                              else
                                                  done(names.value().contains(kService), QString());
                                          });
                     });
}

QDBusMessage NotificationsDBus::notifyMessage(const QString &title, const QString &body) const
{
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // The sound theme's name for an arriving message: the desktop's default notification sound.
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    notify << m_applicationName // app_name
           << uint(0)                    // replaces_id: 0, every notification stands on its own
           << QString()                  // app_icon
           << title << body << QStringList() << hints << int(kDefaultTimeout);
    return notify;
}

std::optional<QString> NotificationsDBus::postBeforeExit(const QString &title, const QString &body,
                                                         std::chrono::milliseconds timeout)
{
    if (!m_connection.isConnected())
        return kNoBus;
    QDBusPendingCall call = m_connection.asyncCall(notifyMessage(title, body), int(timeout.count()));
    call.waitForFinished();
    if (call.isError())
        return describe(call.error());
    return std::nullopt;
}

void NotificationsDBus::post(const QString &title, const QString &body, FailureHandler failed)
{
    if (!m_connection.isConnected()) {
        failed(kNoBus);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(notifyMessage(title, body)));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [failed](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            failed(describe(reply.error()));
    });
}
