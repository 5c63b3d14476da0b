#include "platform/linux/portal/HotkeyTriggerPortal.h"

#include "platform/linux/dbus/DBusSignalRelay.h"
#include "platform/linux/portal/GlobalShortcutsSignals.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

constexpr int kAnswerTimeoutMs = 3000;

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

HotkeyTriggerPortal::HotkeyTriggerPortal(QDBusConnection bus, QObject *parent)
    : HotkeyTrigger(parent), m_bus(std::move(bus)), m_signals(std::make_unique<GlobalShortcutsSignals>())
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    connect(m_signals.get(), &GlobalShortcutsSignals::pressed, this, &HotkeyTrigger::pressed);
    connect(m_signals.get(), &GlobalShortcutsSignals::released, this, &HotkeyTrigger::released);
}

HotkeyTriggerPortal::~HotkeyTriggerPortal()
{
    stop();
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

Problem HotkeyTriggerPortal::start(const TriggerHotkey &hotkey)
{
    stop();
    if (!m_bus.isConnected())
        return Problem::because(QStringLiteral("Keine Verbindung zum Sitzungsbus"));

    // The request's object is known before the call, so its answer cannot slip past.
    const QString token = QStringLiteral("quillmar_%1").arg(++m_requestCount);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;

    auto matches = std::make_unique<QObject>();
    QEventLoop wait;
    std::optional<GlobalShortcutsSignals::Response> answer;
    // The answer's match ends with this call.
    QObject request;
    DBusSignalRelay::connect(m_bus, {kPortal, requestPath, kRequest, QStringLiteral("Response"), QStringLiteral("ua{sv}")},
                             &request, [&](const QDBusMessage &message) {
                                 answer = GlobalShortcutsSignals::response(message);
                                 wait.quit();
                             });
    GlobalShortcutsSignals *signalSink = m_signals.get();
    DBusSignalRelay::connect(m_bus, {kPortal, kPortalPath, kShortcuts, QStringLiteral("Activated"), QStringLiteral("osta{sv}")},
                             matches.get(), [signalSink](const QDBusMessage &message) { signalSink->activated(message); });
    DBusSignalRelay::connect(m_bus, {kPortal, kPortalPath, kShortcuts, QStringLiteral("Deactivated"), QStringLiteral("osta{sv}")},
                             matches.get(), [signalSink](const QDBusMessage &message) { signalSink->deactivated(message); });

    const QList<PortalShortcut> shortcuts{
        {shortcutId(hotkey),
         {{QStringLiteral("description"), hotkey.description},
          {QStringLiteral("preferred_trigger"), preferredTrigger(hotkey)}}}};
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), sessionToken},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kShortcuts, QStringLiteral("CreateSession"));
    call << options;
    QString callError;
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, kAnswerTimeoutMs));
    connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, [&] {
        if (watcher.isError()) {
            callError = watcher.error().message();
            wait.quit();
        }
    });
    QTimer::singleShot(kAnswerTimeoutMs, &wait, &QEventLoop::quit);
    wait.exec();

    if (!callError.isEmpty())
        return Problem::because(QStringLiteral("Das Tastenkürzel-Portal ist nicht verfügbar: ") + callError);
    if (!answer)
        return Problem::because(QStringLiteral("Das Tastenkürzel-Portal antwortete nicht"));
    if (answer->code != 0)
        return Problem::because(QStringLiteral("Das Tastenkürzel-Portal lehnte den Hotkey ab (Code ")
                                + QString::number(answer->code) + QStringLiteral(")"));
    const QString session = GlobalShortcutsSignals::sessionHandle(answer->results);
    if (session.isEmpty())
        return Problem::because(QStringLiteral("Das Tastenkürzel-Portal nannte keine Sitzung"));

    DBusSignalRelay::connect(m_bus, {kPortal, session, kSession, QStringLiteral("Closed"), QStringLiteral("a{sv}")},
                             matches.get(), [this](const QDBusMessage &) {
                                 QTimer::singleShot(0, this, [this] { lose(QStringLiteral("Das Portal hat die Sitzung beendet")); });
                             });
    auto *owner = new QDBusServiceWatcher(kPortal, m_bus, QDBusServiceWatcher::WatchForUnregistration, matches.get());
    connect(owner, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        QTimer::singleShot(0, this, [this] { lose(QStringLiteral("Das Tastenkürzel-Portal wurde beendet")); });
    });
    m_session = session;
    m_signals->setSession(session, shortcutId(hotkey));
    m_sessionMatches = std::move(matches);
    return Problem::none();
}

void HotkeyTriggerPortal::stop()
{
    if (!m_session.isEmpty())
        m_bus.asyncCall(QDBusMessage::createMethodCall(kPortal, m_session, kSession, QStringLiteral("Close")));
    m_session.clear();
    m_signals->setSession({}, {});
    m_sessionMatches.reset();
}

void HotkeyTriggerPortal::lose(const QString &reason)
{
    if (m_session.isEmpty())
        return;
    m_session.clear();
    m_signals->setSession({}, {});
    m_sessionMatches.reset();
    emit registrationLost(reason);
}
