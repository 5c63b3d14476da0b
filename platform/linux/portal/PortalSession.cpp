#include "platform/linux/portal/PortalSession.h"

#include "platform/core/Awaited.h"
#include "platform/linux/dbus/DBusSignalRelay.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>

namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// The request object the portal answers on: the caller's unique name without its colon, its dots
// made underscores, then the handle token.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return PortalSession::objectPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// The call and its Response, awaited together within `timeout`. Takes everything by value and
// touches nothing else, so that it may outlive the session that asked.
QCoro::Task<PortalAnswer> exchange(QDBusConnection bus, QDBusMessage call, QString expected, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    auto answer = std::make_shared<Awaited<PortalAnswer>>();
    const std::weak_ptr<Awaited<PortalAnswer>> waiting = answer;
    // Owns this request's matches; they end with it.
    QObject listening;
    const auto onResponse = [waiting](const QDBusMessage &message) {
        giveIfAwaited(waiting, PortalSession::response(message));
    };
    DBusSignalRelay::connect(bus, {PortalSession::service, expected, kRequest, QStringLiteral("Response"), QStringLiteral("ua{sv}")},
                             &listening, onResponse);
    QDBusServiceWatcher portal(PortalSession::service, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&portal, &QDBusServiceWatcher::serviceUnregistered, &listening,
                     [waiting] { giveIfAwaited(waiting, PortalAnswer{PortalAnswer::Kind::gone, 2, {}, {}}); });

    const QDBusPendingCall pending = bus.asyncCall(call, int(timeout.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return PortalAnswer{PortalAnswer::Kind::refused, 2, {}, PortalSession::errorText(reply)};
    // Portals older than the request-path rule answer on a path of their own.
    const QString handle = qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    if (!handle.isEmpty() && handle != expected)
        DBusSignalRelay::connect(bus, {PortalSession::service, handle, kRequest, QStringLiteral("Response"), QStringLiteral("ua{sv}")},
                                 &listening, onResponse);
    const std::optional<PortalAnswer> got =
        co_await answer->wait(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    co_return got ? *got : PortalAnswer{};
}

} // namespace

PortalSession::PortalSession(QDBusConnection bus, QString interface, QString tokenPrefix,
                             std::chrono::milliseconds answerTimeout, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_interface(std::move(interface)), m_tokenPrefix(std::move(tokenPrefix)),
      m_answerTimeout(answerTimeout)
{
}

PortalSession::~PortalSession()
{
    m_lifetime.end();
    close();
}

QString PortalSession::errorText(const QDBusMessage &reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

PortalAnswer PortalSession::response(const QDBusMessage &message)
{
    PortalAnswer answer{PortalAnswer::Kind::answered, 2, {}, {}};
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return answer;
    answer.code = arguments.at(0).toUInt();
    const QVariant results = arguments.at(1);
    if (results.canConvert<QDBusArgument>())
        answer.results = qdbus_cast<QVariantMap>(results.value<QDBusArgument>());
    else
        answer.results = results.toMap();
    return answer;
}

QString PortalSession::sessionHandle(const QVariantMap &results)
{
    const QVariant value = results.value(QStringLiteral("session_handle"));
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

QCoro::Task<PortalAnswer> PortalSession::send(QString method, QList<QVariant> arguments, QVariantMap options)
{
    // Unique in the process: a request that timed out may still stand under its token.
    static int requests = 0;
    const QString token = m_tokenPrefix + QString::number(++requests);
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, m_interface, method);
    call.setArguments(arguments << options);
    return exchange(m_bus, std::move(call), requestPath(m_bus, token), m_answerTimeout);
}

QCoro::Task<PortalAnswer> PortalSession::create(QVariantMap options)
{
    const LifetimeToken alive = m_lifetime.token();
    close();
    if (!m_bus.isConnected())
        co_return PortalAnswer{PortalAnswer::Kind::refused, 2, {}, QStringLiteral("Keine Verbindung zum Sitzungsbus")};
    // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<PortalAnswer> creating = send(QStringLiteral("CreateSession"), {}, std::move(options));
    const PortalAnswer answer = co_await creating;
    if (!alive || !answer.succeeded())
        co_return answer;
    m_handle = sessionHandle(answer.results);
    if (!m_handle.isEmpty())
        watchSession();
    co_return answer;
}

QCoro::Task<PortalAnswer> PortalSession::request(QString method, QList<QVariant> arguments, QVariantMap options)
{
    if (!isOpen())
        co_return PortalAnswer{PortalAnswer::Kind::refused, 2, {}, QStringLiteral("keine offene Sitzung")};
    arguments.prepend(QVariant::fromValue(QDBusObjectPath(m_handle)));
    QCoro::Task<PortalAnswer> asking = send(std::move(method), std::move(arguments), std::move(options));
    co_return co_await asking;
}

void PortalSession::watchSession()
{
    m_watching = std::make_unique<QObject>();
    // The desktop may close the session from now on (its own "stop sharing" control, a restart).
    DBusSignalRelay::connect(m_bus, {service, m_handle, kSession, QStringLiteral("Closed"), QStringLiteral("a{sv}")},
                             m_watching.get(), [this](const QDBusMessage &) { end(false); });
    auto *portal = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForUnregistration, m_watching.get());
    connect(portal, &QDBusServiceWatcher::serviceUnregistered, m_watching.get(), [this] { end(true); });
}

void PortalSession::end(bool portalGone)
{
    if (!isOpen())
        return;
    m_handle.clear();
    // Inside one of its own relays.
    m_watching.release()->deleteLater();
    emit ended(portalGone);
}

void PortalSession::close()
{
    if (!isOpen())
        return;
    m_watching.reset();
    m_bus.asyncCall(QDBusMessage::createMethodCall(service, std::exchange(m_handle, QString()), kSession,
                                                   QStringLiteral("Close")));
}

void PortalSession::closeAndWait()
{
    if (!isOpen())
        return;
    m_watching.reset();
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, std::exchange(m_handle, QString()), kSession, QStringLiteral("Close"));
    (void)m_bus.call(call, QDBus::Block, int(m_answerTimeout.count()));
}
