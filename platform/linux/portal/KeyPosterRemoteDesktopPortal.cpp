#include "platform/linux/portal/KeyPosterRemoteDesktopPortal.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

namespace {

const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
// The device types of SelectDevices and Start: 1 keyboard, 2 pointer, 4 touchscreen.
constexpr uint kKeyboard = 1;

} // namespace

KeyPosterRemoteDesktopPortal::KeyPosterRemoteDesktopPortal(QDBusConnection bus, NoteSink note,
                                                           std::chrono::milliseconds answerTimeout)
    : RemoteKeyPoster(std::move(note)),
      m_session(std::move(bus), kRemoteDesktop, QStringLiteral("quillmar_tasten"), answerTimeout)
{
    QObject::connect(&m_session, &PortalSession::ended, this, [this](bool portalGone) {
        m_started = false;
        sessionEnded(portalGone ? QStringLiteral("Das RemoteDesktop-Portal wurde beendet.")
                                : QStringLiteral("Der Desktop hat die Fernsteuerungssitzung beendet."));
    });
}

KeyPosterRemoteDesktopPortal::~KeyPosterRemoteDesktopPortal()
{
    m_lifetime.end();
    m_session.closeAndWait();
}

QString KeyPosterRemoteDesktopPortal::noSessionReason() const
{
    return QStringLiteral("Keine Fernsteuerungssitzung des Desktops für den Tastendruck.");
}

QString KeyPosterRemoteDesktopPortal::openedNote() const
{
    return QStringLiteral("RemoteDesktop-Portal: Tastatursitzung %1 geöffnet").arg(m_session.handle());
}

Problem KeyPosterRemoteDesktopPortal::problemOf(const QString &method, const PortalAnswer &answer)
{
    switch (answer.kind) {
    case PortalAnswer::Kind::answered:
        // 1: the user said no; 2: the desktop cannot (sway's frontend without a backend).
        if (answer.code == 0)
            return Problem::none();
        if (answer.code == 1)
            return Problem::because(QStringLiteral("Die Fernsteuerung der Tastatur wurde abgelehnt."));
        return Problem::because(
            QStringLiteral("Der Desktop bietet keine Fernsteuerung der Tastatur an (Portal-Antwort %1).").arg(answer.code));
    case PortalAnswer::Kind::refused:
        return Problem::because(QStringLiteral("Das RemoteDesktop-Portal lehnt %1 ab: %2").arg(method, answer.error));
    case PortalAnswer::Kind::late:
        return Problem::because(QStringLiteral("Das RemoteDesktop-Portal hat auf %1 nicht rechtzeitig geantwortet.").arg(method));
    case PortalAnswer::Kind::gone:
        return Problem::because(QStringLiteral("Das RemoteDesktop-Portal wurde beendet."));
    }
    return Problem::none();
}

QCoro::Task<Problem> KeyPosterRemoteDesktopPortal::openSession()
{
    const LifetimeToken alive = m_lifetime.token();
    if (!m_session.bus().isConnected())
        co_return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus für das RemoteDesktop-Portal."));

    QVariantMap sessionOptions;
    sessionOptions.insert(QStringLiteral("session_handle_token"), QStringLiteral("quillmar_tasten"));
    // Each request made outside its co_await: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<PortalAnswer> creating = m_session.create(sessionOptions);
    const PortalAnswer created = co_await creating;
    if (!alive)
        co_return Problem::because(noSessionReason());
    if (const Problem problem = problemOf(QStringLiteral("CreateSession"), created))
        co_return problem;
    if (!m_session.isOpen())
        co_return Problem::because(QStringLiteral("Das RemoteDesktop-Portal hat keine Sitzung genannt."));

    QVariantMap devices;
    devices.insert(QStringLiteral("types"), kKeyboard);
    QCoro::Task<PortalAnswer> selecting = m_session.request(QStringLiteral("SelectDevices"), {}, devices);
    const PortalAnswer selected = co_await selecting;
    if (!alive)
        co_return Problem::because(noSessionReason());
    Problem problem = problemOf(QStringLiteral("SelectDevices"), selected);
    if (!problem) {
        const QList<QVariant> parentWindow{QString()};
        QCoro::Task<PortalAnswer> starting = m_session.request(QStringLiteral("Start"), parentWindow, {});
        const PortalAnswer started = co_await starting;
        if (!alive)
            co_return Problem::because(noSessionReason());
        problem = problemOf(QStringLiteral("Start"), started);
        if (!problem && !(started.results.value(QStringLiteral("devices")).toUInt() & kKeyboard))
            problem = Problem::because(QStringLiteral("Das RemoteDesktop-Portal hat die Tastatur nicht freigegeben."));
    }
    if (!problem && !m_session.isOpen())
        problem = Problem::because(QStringLiteral("Der Desktop hat die Fernsteuerungssitzung beendet."));
    if (problem) {
        m_session.close();
        co_return problem;
    }
    m_started = true;
    co_return Problem::none();
}

QCoro::Task<Problem> KeyPosterRemoteDesktopPortal::postKey(QDBusConnection bus, QString session,
                                                           std::chrono::milliseconds timeout, bool keysym, int code,
                                                           bool pressed)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalSession::service, PortalSession::objectPath, kRemoteDesktop,
        keysym ? QStringLiteral("NotifyKeyboardKeysym") : QStringLiteral("NotifyKeyboardKeycode"));
    call << QVariant::fromValue(QDBusObjectPath(session)) << QVariantMap() << code << uint(pressed ? 1 : 0);
    const QDBusPendingCall pending = bus.asyncCall(call, int(timeout.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return Problem::none();
    co_return Problem::because(
        QStringLiteral("Das RemoteDesktop-Portal hat den Tastendruck abgelehnt: %1").arg(PortalSession::errorText(reply)));
}

QCoro::Task<RemoteKeySequence::Sent> KeyPosterRemoteDesktopPortal::sendAs(std::vector<RemoteKeyEvent> events, bool keysyms)
{
    RemoteKeySequence::PostKey post = [bus = m_session.bus(), session = m_session.handle(),
                                       timeout = m_session.answerTimeout(), keysyms](RemoteKeyEvent event) {
        return postKey(bus, session, timeout, keysyms, keysyms ? int(event.key.keysym) : event.key.evdevCode,
                       event.pressed);
    };
    return RemoteKeySequence::send(std::move(events), std::move(post));
}

QCoro::Task<Problem> KeyPosterRemoteDesktopPortal::postEvents(std::vector<RemoteKeyEvent> events)
{
    const LifetimeToken alive = m_lifetime.token();
    // Keysyms say which key is meant on any layout to a portal that maps them (KWin 5.27 places
    // them as on a US layout, the same as the evdev codes). Evdev codes only where the portal
    // took no key at all: after a part of the chord, a second try could paste twice.
    if (!m_keycodesOnly) {
        QCoro::Task<RemoteKeySequence::Sent> sending = sendAs(events, true);
        RemoteKeySequence::Sent sent = co_await sending;
        if (!sent.problem || sent.accepted > 0 || !alive)
            co_return std::move(sent.problem);
        m_keycodesOnly = true;
        note(sent.problem.reason() + QStringLiteral(" – weiter mit Tastencodes"));
    }
    QCoro::Task<RemoteKeySequence::Sent> sending = sendAs(std::move(events), false);
    RemoteKeySequence::Sent sent = co_await sending;
    co_return std::move(sent.problem);
}
