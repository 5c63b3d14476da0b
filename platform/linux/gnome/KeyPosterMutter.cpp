#include "platform/linux/gnome/KeyPosterMutter.h"

#include "platform/linux/dbus/DBusSignalRelay.h"
#include "platform/linux/dbus/DBusWait.h"
#include "platform/linux/dbus/RemoteKeySequence.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>

namespace {

const QString kMutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kMutterPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString kSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

} // namespace

KeyPosterMutter::KeyPosterMutter(QDBusConnection bus, NoteSink note, std::chrono::milliseconds answerTimeout)
    : m_bus(std::move(bus)), m_note(std::move(note)), m_answerTimeout(answerTimeout)
{
}

KeyPosterMutter::~KeyPosterMutter()
{
    stop();
}

Problem KeyPosterMutter::open()
{
    if (!m_session.isEmpty())
        return Problem::none();
    if (!m_bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus für die Fernsteuerung von GNOME."));

    const QDBusMessage created = DBusWait::call(
        m_bus, QDBusMessage::createMethodCall(kMutter, kMutterPath, kMutter, QStringLiteral("CreateSession")), m_answerTimeout);
    if (created.type() != QDBusMessage::ReplyMessage)
        return Problem::because(QStringLiteral("GNOME bietet keine Fernsteuerung der Tastatur an: %1").arg(DBusWait::errorText(created)));
    const QString session = qdbus_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    if (session.isEmpty())
        return Problem::because(QStringLiteral("GNOME hat keine Fernsteuerungssitzung genannt."));

    auto context = std::make_unique<QObject>();
    DBusSignalRelay::connect(m_bus, {kMutter, session, kSession, QStringLiteral("Closed"), QString()}, context.get(),
                             [this](const QDBusMessage &) {
                                 sessionEnded(QStringLiteral("GNOME hat die Fernsteuerungssitzung beendet."));
                             });
    auto *watcher = new QDBusServiceWatcher(kMutter, m_bus, QDBusServiceWatcher::WatchForUnregistration, context.get());
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, context.get(), [this] {
        sessionEnded(QStringLiteral("Die Fernsteuerung von GNOME wurde beendet."));
    });
    m_session = session;
    m_sessionContext = std::move(context);

    const QDBusMessage started = DBusWait::call(
        m_bus, QDBusMessage::createMethodCall(kMutter, session, kSession, QStringLiteral("Start")), m_answerTimeout);
    Problem problem;
    if (started.type() != QDBusMessage::ReplyMessage)
        problem = Problem::because(QStringLiteral("GNOME startet die Fernsteuerung nicht: %1").arg(DBusWait::errorText(started)));
    // Mutter drops the first key after Start; a Shift alone changes nothing where it lands.
    if (!problem)
        problem = RemoteKeySequence::send({{RemoteKey::shift(), true}, {RemoteKey::shift(), false}},
                                          [this](const RemoteKeyEvent &event) { return postKeysym(event.key.keysym, event.pressed); });
    if (problem) {
        stop();
        return problem;
    }
    m_reopenOnNextPaste = false;
    if (m_note)
        m_note(QStringLiteral("Mutter: Fernsteuerungssitzung %1 geöffnet").arg(session));
    return Problem::none();
}

bool KeyPosterMutter::isAvailable() const
{
    return !m_session.isEmpty();
}

void KeyPosterMutter::sessionEnded(const QString &why)
{
    if (m_session.isEmpty())
        return;
    if (m_note)
        m_note(why);
    m_session.clear();
    m_sessionContext.release()->deleteLater();
    m_reopenOnNextPaste = true;
}

void KeyPosterMutter::stop()
{
    if (m_session.isEmpty())
        return;
    m_sessionContext.reset();
    const QDBusMessage call = QDBusMessage::createMethodCall(kMutter, m_session, kSession, QStringLiteral("Stop"));
    m_session.clear();
    // Waited for, so that the message leaves before the program ends.
    (void)DBusWait::call(m_bus, call, m_answerTimeout);
}

Problem KeyPosterMutter::postKeysym(quint32 keysym, bool pressed)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kMutter, m_session, kSession, QStringLiteral("NotifyKeyboardKeysym"));
    call << keysym << pressed;
    const QDBusMessage reply = DBusWait::call(m_bus, call, m_answerTimeout);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Problem::none();
    return Problem::because(QStringLiteral("GNOME hat den Tastendruck abgelehnt: %1").arg(DBusWait::errorText(reply)));
}

Problem KeyPosterMutter::postPaste(PasteKeys keys)
{
    if (m_session.isEmpty()) {
        if (!m_reopenOnNextPaste)
            return Problem::because(QStringLiteral("Keine Fernsteuerungssitzung von GNOME für den Tastendruck."));
        m_reopenOnNextPaste = false;
        if (Problem problem = open())
            return problem;
    }
    return RemoteKeySequence::send(RemoteKeySequence::paste(keys), [this](const RemoteKeyEvent &event) {
        return postKeysym(event.key.keysym, event.pressed);
    });
}
