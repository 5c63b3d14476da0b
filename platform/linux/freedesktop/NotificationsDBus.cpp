#include "platform/linux/freedesktop/NotificationsDBus.h"

#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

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

// The tasks below take everything by value: the backend may be gone before the bus answers.
QCoro::Task<> askAuthorization(QDBusConnection connection, Notifications::AuthorizationHandler done)
{
    // The service counts when it runs now or the bus can start it on demand.
    const QDBusMessage askOwner
        = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("NameHasOwner")) << kService;
    const QDBusPendingReply<bool> owned = co_await QDBusPendingReply<bool>(connection.asyncCall(askOwner));
    if (owned.isError()) {
        done(false, describe(owned.error()));
        co_return;
    }
    if (owned.value()) {
        done(true, QString());
        co_return;
    }
    const QDBusMessage askActivatable = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                                       QStringLiteral("ListActivatableNames"));
    const QDBusPendingReply<QStringList> names = co_await QDBusPendingReply<QStringList>(connection.asyncCall(askActivatable));
    if (names.isError())
        done(false, describe(names.error()));
    else
        done(names.value().contains(kService), QString());
}

QCoro::Task<> sendNotification(QDBusConnection connection, QDBusMessage notify, Notifications::FailureHandler failed)
{
    const QDBusPendingReply<uint> reply = co_await QDBusPendingReply<uint>(connection.asyncCall(notify));
    if (reply.isError())
        failed(describe(reply.error()));
}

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
    askAuthorization(m_connection, std::move(done));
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

void NotificationsDBus::post(const QString &title, const QString &body, FailureHandler failed)
{
    if (!m_connection.isConnected()) {
        failed(kNoBus);
        return;
    }
    sendNotification(m_connection, notifyMessage(title, body), std::move(failed));
}

Problem NotificationsDBus::postBeforeExit(const QString &title, const QString &body, std::chrono::milliseconds timeout)
{
    if (!m_connection.isConnected())
        return Problem::because(kNoBus);
    QDBusPendingCall call = m_connection.asyncCall(notifyMessage(title, body), int(timeout.count()));
    call.waitForFinished();
    if (call.isError())
        return Problem::because(describe(call.error()));
    return Problem::none();
}
