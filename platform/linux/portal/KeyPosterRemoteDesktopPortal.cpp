#include "platform/linux/portal/KeyPosterRemoteDesktopPortal.h"

#include "platform/linux/dbus/DBusSignalRelay.h"
#include "platform/linux/dbus/DBusWait.h"
#include "platform/linux/dbus/RemoteKeySequence.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

#include <optional>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// The device types of SelectDevices and Start: 1 keyboard, 2 pointer, 4 touchscreen.
constexpr uint kKeyboard = 1;

// The request object the portal will answer on, known before the call so that no answer is missed.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

} // namespace

struct KeyPosterRemoteDesktopPortal::Answer {
    Problem problem;
    QVariantMap results;
};

KeyPosterRemoteDesktopPortal::KeyPosterRemoteDesktopPortal(QDBusConnection bus, NoteSink note,
                                                           std::chrono::milliseconds answerTimeout)
    : m_bus(std::move(bus)), m_note(std::move(note)), m_answerTimeout(answerTimeout)
{
}

KeyPosterRemoteDesktopPortal::~KeyPosterRemoteDesktopPortal()
{
    close();
}

KeyPosterRemoteDesktopPortal::Answer KeyPosterRemoteDesktopPortal::request(const QString &method,
                                                                             const QList<QVariant> &arguments,
                                                                             QVariantMap options)
{
    const QString token = QStringLiteral("quillmar_tasten%1").arg(++m_requests);
    options.insert(QStringLiteral("handle_token"), token);
    std::optional<Answer> answer;
    QObject listening;
    const auto onResponse = [&answer](const QDBusMessage &message) {
        const QList<QVariant> values = message.arguments();
        const uint code = values.value(0).toUInt();
        Answer received;
        received.results = qdbus_cast<QVariantMap>(values.value(1));
        // 1: the user said no; 2: the desktop cannot (sway's frontend without a backend).
        if (code == 1)
            received.problem = Problem::because(QStringLiteral("Die Fernsteuerung der Tastatur wurde abgelehnt."));
        else if (code != 0)
            received.problem = Problem::because(
                QStringLiteral("Der Desktop bietet keine Fernsteuerung der Tastatur an (Portal-Antwort %1).").arg(code));
        answer = std::move(received);
    };
    const QString expected = requestPath(m_bus, token);
    DBusSignalRelay::connect(m_bus, {kPortal, expected, kRequest, QStringLiteral("Response"), QStringLiteral("ua{sv}")},
                             &listening, onResponse);

    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kRemoteDesktop, method);
    call.setArguments(QList<QVariant>(arguments) << options);
    const QDBusMessage reply = DBusWait::call(m_bus, call, m_answerTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {Problem::because(QStringLiteral("Das RemoteDesktop-Portal lehnt %1 ab: %2").arg(method, DBusWait::errorText(reply))), {}};
    // Portals older than the request-path rule answer on a path of their own.
    const QString handle = qdbus_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    if (!handle.isEmpty() && handle != expected)
        DBusSignalRelay::connect(m_bus, {kPortal, handle, kRequest, QStringLiteral("Response"), QStringLiteral("ua{sv}")},
                                 &listening, onResponse);
    if (!DBusWait::until([&answer] { return answer.has_value(); }, m_answerTimeout))
        return {Problem::because(QStringLiteral("Das RemoteDesktop-Portal hat auf %1 nicht rechtzeitig geantwortet.").arg(method)), {}};
    return *answer;
}

Problem KeyPosterRemoteDesktopPortal::open()
{
    if (!m_session.isEmpty())
        return Problem::none();
    if (!m_bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus für das RemoteDesktop-Portal."));

    const Answer created = request(QStringLiteral("CreateSession"), {},
                                   {{QStringLiteral("session_handle_token"), QStringLiteral("quillmar_tasten")}});
    if (created.problem)
        return created.problem;
    const QString session = created.results.value(QStringLiteral("session_handle")).toString();
    if (session.isEmpty())
        return Problem::because(QStringLiteral("Das RemoteDesktop-Portal hat keine Sitzung genannt."));

    // The desktop may close the session from now on (its own "stop sharing" control, a restart).
    auto context = std::make_unique<QObject>();
    DBusSignalRelay::connect(m_bus, {kPortal, session, kSession, QStringLiteral("Closed"), QStringLiteral("a{sv}")},
                             context.get(), [this](const QDBusMessage &) {
                                 sessionEnded(QStringLiteral("Der Desktop hat die Fernsteuerungssitzung beendet."));
                             });
    auto *watcher = new QDBusServiceWatcher(kPortal, m_bus, QDBusServiceWatcher::WatchForUnregistration, context.get());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, context.get(), [this] {
        sessionEnded(QStringLiteral("Das RemoteDesktop-Portal wurde beendet."));
    });
    m_session = session;
    m_sessionContext = std::move(context);

    const QDBusObjectPath sessionPath(session);
    const Answer selected = request(QStringLiteral("SelectDevices"), {QVariant::fromValue(sessionPath)},
                                    {{QStringLiteral("types"), kKeyboard}});
    Problem problem = selected.problem;
    if (!problem) {
        const Answer started = request(QStringLiteral("Start"), {QVariant::fromValue(sessionPath), QString()}, {});
        problem = started.problem;
        if (!problem && !(started.results.value(QStringLiteral("devices")).toUInt() & kKeyboard))
            problem = Problem::because(QStringLiteral("Das RemoteDesktop-Portal hat die Tastatur nicht freigegeben."));
    }
    if (problem) {
        close();
        return problem;
    }
    m_reopenOnNextPaste = false;
    if (m_note)
        m_note(QStringLiteral("RemoteDesktop-Portal: Tastatursitzung %1 geöffnet").arg(session));
    return Problem::none();
}

bool KeyPosterRemoteDesktopPortal::isAvailable() const
{
    return !m_session.isEmpty();
}

void KeyPosterRemoteDesktopPortal::sessionEnded(const QString &why)
{
    if (m_session.isEmpty())
        return;
    if (m_note)
        m_note(why);
    m_session.clear();
    m_sessionContext.release()->deleteLater();
    m_reopenOnNextPaste = true;
}

void KeyPosterRemoteDesktopPortal::close()
{
    if (m_session.isEmpty())
        return;
    m_sessionContext.reset();
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, m_session, kSession, QStringLiteral("Close"));
    m_session.clear();
    // Waited for, so that the message leaves before the program ends.
    (void)DBusWait::call(m_bus, call, m_answerTimeout);
}

Problem KeyPosterRemoteDesktopPortal::postKey(bool keysym, int code, bool pressed)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, kRemoteDesktop,
        keysym ? QStringLiteral("NotifyKeyboardKeysym") : QStringLiteral("NotifyKeyboardKeycode"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << code << uint(pressed ? 1 : 0);
    const QDBusMessage reply = DBusWait::call(m_bus, call, m_answerTimeout);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Problem::none();
    return Problem::because(QStringLiteral("Das RemoteDesktop-Portal hat den Tastendruck abgelehnt: %1").arg(DBusWait::errorText(reply)));
}

Problem KeyPosterRemoteDesktopPortal::postPaste(PasteKeys keys)
{
    if (m_session.isEmpty()) {
        if (!m_reopenOnNextPaste)
            return Problem::because(QStringLiteral("Keine Fernsteuerungssitzung des Desktops für den Tastendruck."));
        m_reopenOnNextPaste = false;
        if (Problem problem = open())
            return problem;
    }
    const std::vector<RemoteKeyEvent> events = RemoteKeySequence::paste(keys);
    int accepted = 0;
    const auto send = [&](bool keysyms) {
        return RemoteKeySequence::send(events, [&](const RemoteKeyEvent &event) {
            Problem problem = postKey(keysyms, keysyms ? int(event.key.keysym) : event.key.evdevCode, event.pressed);
            accepted += problem ? 0 : 1;
            return problem;
        });
    };
    // Keysyms say which key is meant on any layout to a portal that maps them (KWin 5.27 places
    // them as on a US layout, the same as the evdev codes). Evdev codes only where the portal
    // took no key at all: after a part of the chord, a second try could paste twice.
    if (!m_keycodesOnly) {
        Problem problem = send(true);
        if (!problem || accepted > 0)
            return problem;
        m_keycodesOnly = true;
        if (m_note)
            m_note(problem.reason() + QStringLiteral(" – weiter mit Tastencodes"));
    }
    return send(false);
}
