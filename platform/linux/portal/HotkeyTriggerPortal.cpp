#include "platform/linux/portal/HotkeyTriggerPortal.h"

#include "platform/linux/dbus/DBusSignalRelay.h"
#include "platform/linux/portal/GlobalShortcutsSignals.h"
#include "platform/linux/portal/PortalSession.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace {

const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One entry of the `shortcuts` option: (s id, a{sv} properties).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

HotkeyTriggerPortal::HotkeyTriggerPortal(QDBusConnection bus, std::chrono::milliseconds answerTimeout, QObject *parent)
    : HotkeyTrigger(parent), m_bus(std::move(bus)), m_answerTimeout(answerTimeout),
      m_signals(std::make_unique<GlobalShortcutsSignals>())
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    connect(m_signals.get(), &GlobalShortcutsSignals::pressed, this, &HotkeyTrigger::pressed);
    connect(m_signals.get(), &GlobalShortcutsSignals::released, this, &HotkeyTrigger::released);
}

HotkeyTriggerPortal::~HotkeyTriggerPortal()
{
    m_lifetime.end();
    stop();
}

std::chrono::milliseconds HotkeyTriggerPortal::defaultAnswerTimeout()
{
    return PortalSession::defaultAnswerTimeout;
}

QString HotkeyTriggerPortal::preferredTrigger(const TriggerHotkey &hotkey)
{
    QStringList parts = hotkey.modifiers;
    parts << hotkey.keysym;
    return parts.join(QLatin1Char('+'));
}

QString HotkeyTriggerPortal::shortcutId(const TriggerHotkey &hotkey)
{
    QString id = QStringLiteral("diktat_") + preferredTrigger(hotkey).toLower();
    for (QChar &c : id) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return id;
}

QVariantMap HotkeyTriggerPortal::sessionOptions(const TriggerHotkey &hotkey)
{
    const QList<PortalShortcut> shortcuts{
        {shortcutId(hotkey),
         {{QStringLiteral("description"), hotkey.description},
          {QStringLiteral("preferred_trigger"), preferredTrigger(hotkey)}}}};
    return {{QStringLiteral("session_handle_token"), sessionToken}, {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
}

Problem HotkeyTriggerPortal::problemOf(const PortalAnswer &answer)
{
    switch (answer.kind) {
    case PortalAnswer::Kind::answered:
        if (answer.code == 0)
            return Problem::none();
        return Problem::because(QStringLiteral("Das Tastenkürzel-Portal lehnte den Hotkey ab (Code ")
                                + QString::number(answer.code) + QStringLiteral(")"));
    case PortalAnswer::Kind::refused:
        return Problem::because(QStringLiteral("Das Tastenkürzel-Portal ist nicht verfügbar: ") + answer.error);
    case PortalAnswer::Kind::late:
        return Problem::because(QStringLiteral("Das Tastenkürzel-Portal antwortete nicht"));
    case PortalAnswer::Kind::gone:
        return Problem::because(QStringLiteral("Das Tastenkürzel-Portal wurde beendet"));
    }
    return Problem::none();
}

QCoro::Task<Problem> HotkeyTriggerPortal::start(TriggerHotkey hotkey)
{
    stop();
    const quint64 run = m_run;
    const LifetimeToken alive = m_lifetime.token();
    if (!m_bus.isConnected())
        co_return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));

    // The shortcut's signals are heard from before the session exists, so that none slips past.
    m_shortcutMatches = std::make_unique<QObject>();
    GlobalShortcutsSignals *signalSink = m_signals.get();
    DBusSignalRelay::connect(m_bus, {PortalSession::service, PortalSession::objectPath, kShortcuts, QStringLiteral("Activated"),
                                     QStringLiteral("osta{sv}")},
                             m_shortcutMatches.get(), [signalSink](const QDBusMessage &message) { signalSink->activated(message); });
    DBusSignalRelay::connect(m_bus, {PortalSession::service, PortalSession::objectPath, kShortcuts, QStringLiteral("Deactivated"),
                                     QStringLiteral("osta{sv}")},
                             m_shortcutMatches.get(), [signalSink](const QDBusMessage &message) { signalSink->deactivated(message); });

    m_session = std::make_unique<PortalSession>(m_bus, kShortcuts, QStringLiteral("quillmar_"), m_answerTimeout);
    // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<PortalAnswer> creating = m_session->create(sessionOptions(hotkey));
    const PortalAnswer answer = co_await creating;
    if (!alive || run != m_run)
        co_return Problem::because(QStringLiteral("Durch einen neueren Start ersetzt"));
    Problem problem = problemOf(answer);
    if (!problem && !m_session->isOpen())
        problem = Problem::because(QStringLiteral("Das Tastenkürzel-Portal nannte keine Sitzung"));
    if (problem) {
        stop();
        co_return problem;
    }
    connect(m_session.get(), &PortalSession::ended, this, [this](bool portalGone) {
        lose(portalGone ? QStringLiteral("Das Tastenkürzel-Portal wurde beendet")
                        : QStringLiteral("Das Portal hat die Sitzung beendet"));
    });
    m_signals->setSession(m_session->handle(), shortcutId(hotkey));
    m_active = true;
    co_return Problem::none();
}

void HotkeyTriggerPortal::stop()
{
    ++m_run;
    m_active = false;
    m_signals->setSession({}, {});
    m_shortcutMatches.reset();
    if (m_session) {
        m_session->disconnect(this);
        m_session->close();
        // It may be the one whose signal is being handled, or one a start still awaits.
        m_session.release()->deleteLater();
    }
}

void HotkeyTriggerPortal::lose(const QString &reason)
{
    if (!m_active)
        return;
    stop();
    emit registrationLost(reason);
}
