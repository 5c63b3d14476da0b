#include "platform/linux/gnome/KeyPosterMutter.h"

#include "platform/linux/dbus/DBusSignalRelay.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>

namespace {

const QString kMutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString kSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

QString errorText(const QDBusMessage &reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace

KeyPosterMutter::KeyPosterMutter(QDBusConnection bus, NoteSink note, std::chrono::milliseconds answerTimeout)
    : RemoteKeyPoster(std::move(note)), m_bus(std::move(bus)), m_answerTimeout(answerTimeout)
{
}

KeyPosterMutter::~KeyPosterMutter()
{
    m_lifetime.end();
    stop(true);
}

QString KeyPosterMutter::noSessionReason() const
{
    return QStringLiteral("Keine Fernsteuerungssitzung von GNOME für den Tastendruck.");
}

QString KeyPosterMutter::openedNote() const
{
    return QStringLiteral("Mutter: Fernsteuerungssitzung %1 geöffnet").arg(m_session);
}

QCoro::Task<Problem> KeyPosterMutter::openSession()
{
    const LifetimeToken alive = m_lifetime.token();
    if (!m_bus.isConnected())
        co_return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus für die Fernsteuerung von GNOME."));

    const QDBusPendingCall creating = m_bus.asyncCall(
        QDBusMessage::createMethodCall(kMutter, kMutterPath, kMutter, QStringLiteral("CreateSession")),
        int(m_answerTimeout.count()));
    const QDBusMessage created = co_await creating;
    if (!alive)
        co_return Problem::because(noSessionReason());
    if (created.type() != QDBusMessage::ReplyMessage)
        co_return Problem::because(QStringLiteral("GNOME bietet keine Fernsteuerung der Tastatur an: %1").arg(errorText(created)));
    const QString session = qdbus_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    if (session.isEmpty())
        co_return Problem::because(QStringLiteral("GNOME hat keine Fernsteuerungssitzung genannt."));

    auto context = std::make_unique<QObject>();
    DBusSignalRelay::connect(m_bus, {kMutter, session, kSession, QStringLiteral("Closed"), QString()}, context.get(),
                             [this](const QDBusMessage &) { ended(QStringLiteral("GNOME hat die Fernsteuerungssitzung beendet.")); });
    auto *watcher = new QDBusServiceWatcher(kMutter, m_bus, QDBusServiceWatcher::WatchForUnregistration, context.get());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, context.get(),
                     [this] { ended(QStringLiteral("Die Fernsteuerung von GNOME wurde beendet.")); });
    m_session = session;
    m_sessionContext = std::move(context);

    const QDBusPendingCall starting = m_bus.asyncCall(
        QDBusMessage::createMethodCall(kMutter, session, kSession, QStringLiteral("Start")), int(m_answerTimeout.count()));
    const QDBusMessage started = co_await starting;
    if (!alive)
        co_return Problem::because(noSessionReason());
    if (m_session != session)
        co_return Problem::because(QStringLiteral("GNOME hat die Fernsteuerungssitzung beendet."));
    Problem problem;
    if (started.type() != QDBusMessage::ReplyMessage)
        problem = Problem::because(QStringLiteral("GNOME startet die Fernsteuerung nicht: %1").arg(errorText(started)));
    // Mutter drops the first key after Start; a Shift alone changes nothing where it lands.
    if (!problem) {
        QCoro::Task<Problem> warming = postEvents({{RemoteKey::shift(), true}, {RemoteKey::shift(), false}});
        problem = co_await warming;
        if (!alive)
            co_return Problem::because(noSessionReason());
        if (!problem && m_session != session)
            problem = Problem::because(QStringLiteral("GNOME hat die Fernsteuerungssitzung beendet."));
    }
    if (problem)
        stop(false);
    else
        m_started = true;
    co_return problem;
}

void KeyPosterMutter::ended(const QString &why)
{
    if (m_session.isEmpty())
        return;
    m_session.clear();
    m_started = false;
    // Inside one of its own relays.
    m_sessionContext.release()->deleteLater();
    sessionEnded(why);
}

void KeyPosterMutter::stop(bool waits)
{
    if (m_session.isEmpty())
        return;
    m_sessionContext.reset();
    const QDBusMessage call = QDBusMessage::createMethodCall(kMutter, m_session, kSession, QStringLiteral("Stop"));
    m_session.clear();
    m_started = false;
    // At the end of the program waited for, without an event loop, so that the message leaves
    // before the process ends; otherwise only sent.
    if (waits)
        (void)m_bus.call(call, QDBus::Block, int(m_answerTimeout.count()));
    else
        m_bus.asyncCall(call, int(m_answerTimeout.count()));
}

QCoro::Task<Problem> KeyPosterMutter::postKeysym(QDBusConnection bus, QString session, std::chrono::milliseconds timeout,
                                                 quint32 keysym, bool pressed)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kMutter, session, kSession, QStringLiteral("NotifyKeyboardKeysym"));
    call << keysym << pressed;
    const QDBusPendingCall pending = bus.asyncCall(call, int(timeout.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return Problem::none();
    co_return Problem::because(QStringLiteral("GNOME hat den Tastendruck abgelehnt: %1").arg(errorText(reply)));
}

QCoro::Task<Problem> KeyPosterMutter::postEvents(std::vector<RemoteKeyEvent> events)
{
    RemoteKeySequence::PostKey post = [bus = m_bus, session = m_session, timeout = m_answerTimeout](RemoteKeyEvent event) {
        return postKeysym(bus, session, timeout, event.key.keysym, event.pressed);
    };
    QCoro::Task<RemoteKeySequence::Sent> sending = RemoteKeySequence::send(std::move(events), std::move(post));
    RemoteKeySequence::Sent sent = co_await sending;
    co_return std::move(sent.problem);
}
