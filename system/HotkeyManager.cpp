#include "system/HotkeyManager.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/MainThread.h"
#include "platform/services/HotkeyTrigger.h"
#include "platform/services/KeyEventTap.h"
#include "system/PermissionsManager.h"
#include "system/TriggerHotkeys.h"
#include "system/X11KeyMap.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

const QString hotkeyCategory = LogCategory::hotkey;
const QString tapCategory = LogCategory::tap;

QString hex(std::uint64_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

// "Taste=ISO_Level3_Shift (X-Keycode 108)": the X name of the key, and the keycode the tap read.
QString keyText(std::int64_t keyCode, std::int32_t deviceKeycode = 0)
{
    QString text = QStringLiteral("Taste=") + X11KeyMap::keyName(keyCode);
    if (deviceKeycode != 0)
        text += QStringLiteral(" (X-Keycode ") + QString::number(deviceKeycode) + QStringLiteral(")");
    return text;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

HotkeyManager::HotkeyManager(HotkeyConfig config, KeyEventTap &tap, const PermissionsManager &permissions,
                             KeyEventTap *monitor, QObject *parent)
    : QObject(parent), m_config(config), m_tap(&tap), m_permissions(permissions), m_monitor(monitor)
{
    connect(m_tap, &KeyEventTap::keyEvent, this, &HotkeyManager::handle);
    if (m_monitor)
        connect(m_monitor, &KeyEventTap::keyEvent, this, &HotkeyManager::handleMonitor);
}

HotkeyManager::HotkeyManager(HotkeyConfig config, HotkeyTrigger &trigger, const PermissionsManager &permissions,
                             QObject *parent)
    : QObject(parent), m_config(config), m_trigger(&trigger), m_permissions(permissions)
{
    connect(m_trigger, &HotkeyTrigger::pressed, this, &HotkeyManager::triggerPressed);
    connect(m_trigger, &HotkeyTrigger::released, this, &HotkeyManager::triggerReleased);
    connect(m_trigger, &HotkeyTrigger::interrupted, this, &HotkeyManager::triggerInterrupted);
    connect(m_trigger, &HotkeyTrigger::registrationLost, this, &HotkeyManager::triggerLost);
}

HotkeyManager::~HotkeyManager()
{
    m_lifetime.end();
    stop();
}

void HotkeyManager::StartLog::note(const QString &line)
{
    if (holding)
        held << line;
    else
        DiagnosticsLog::note(hotkeyCategory, line);
}

QCoro::Task<bool> HotkeyManager::start(StartNotes notes)
{
    stop();
    const Problem before = m_startProblem;
    StartLog log;
    log.holding = notes == StartNotes::whenChanged;
    bool running = false;
    if (m_trigger) {
        // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<bool> starting = startTrigger(log);
        running = co_await starting;
    } else {
        running = startTap(log);
    }
    if (running || m_startProblem != before) {
        for (const QString &line : std::as_const(log.held))
            DiagnosticsLog::note(hotkeyCategory, line);
    }
    co_return running;
}

bool HotkeyManager::startTap(StartLog &log)
{
    const bool trusted = m_permissions.isAccessibilityTrusted();
    log.note(QStringLiteral("start() – AT-SPI aktiv=") + boolText(trusted) + QStringLiteral(", Hotkey=") + m_config.displayName());
    if (!trusted) {
        m_startProblem = Problem::because(QStringLiteral("keine Bedienungshilfen-Berechtigung"));
        log.note(QStringLiteral("Abbruch: keine Bedienungshilfen-Berechtigung."));
        return false;
    }
    if (m_permissions.detectsSecureInput() && m_permissions.isSecureInputEnabled()) {
        QString line = QStringLiteral("WARNUNG: Tastatur-Grab ist aktiv");
        if (const auto owner = m_permissions.secureInputOwner())
            line += QStringLiteral(" (durch ") + owner->name + QStringLiteral(")");
        // The XInput2 tap (2.2) sees the keys through a grab; the paste would go to the grabbing program.
        log.note(line + QStringLiteral(" – ein anderes Programm hält die Tastatur; solange wird nichts eingefügt."));
    }
    if (!m_tap->start()) {
        m_startProblem = Problem::because(QStringLiteral("XInput2-Tap ließ sich nicht anlegen"));
        log.note(QStringLiteral("XInput2-Tap ließ sich nicht anlegen – Tap nicht angelegt."));
        return false;
    }
    m_startProblem = Problem::none();
    m_isRunning = true;
    m_observedEventCount = 0;
    log.note(QStringLiteral("Tap aktiv=") + boolText(m_tap->isEnabled()) + QStringLiteral(", Maske=") + hex(eventMask));

    if (m_monitor) {
        m_monitor->stop();
        m_monitorInstalled = m_monitor->start();
    }
    log.note(m_monitorInstalled ? QStringLiteral("XInput2-Gegenprobe aktiv") : QStringLiteral("XInput2-Gegenprobe NICHT aktiv"));
    return true;
}

QCoro::Task<bool> HotkeyManager::startTrigger(StartLog &log)
{
    const quint64 attempt = m_attempt;
    const LifetimeToken alive = m_lifetime.token();
    // Whether the key is held or toggles is known once a route has bound it.
    log.note(QStringLiteral("start() – Anbindung=") + m_trigger->backendName() + QStringLiteral(", Hotkey=") + m_config.keysName());
    auto mapped = triggerHotkey(m_config);
    if (const QString *reason = std::get_if<QString>(&mapped)) {
        m_startProblem = Problem::because(*reason);
        log.note(QStringLiteral("Abbruch: ") + *reason);
        emit useChanged();
        co_return false;
    }
    TriggerHotkey hotkey = std::get<TriggerHotkey>(mapped);
    m_triggerStarting = true;
    // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<Problem> starting = m_trigger->start(std::move(hotkey));
    const Problem problem = co_await starting;
    if (!alive || attempt != m_attempt)
        co_return false;
    m_triggerStarting = false;
    if (problem) {
        m_startProblem = problem;
        log.note(QStringLiteral("Desktop hat den Hotkey nicht gebunden: ") + problem.reason());
        emit useChanged();
        co_return false;
    }
    m_startProblem = Problem::none();
    m_isRunning = true;
    m_observedEventCount = 0;
    log.note(QStringLiteral("Hotkey gebunden: ") + hotkeyName(m_config) + QStringLiteral(", ")
             + (m_trigger->reports() == HotkeyTrigger::Reports::pressOnly
                    ? QStringLiteral("nur Drücken gemeldet – jeder Druck schaltet das Diktat um")
                    : QStringLiteral("Drücken und Loslassen gemeldet")));
    emit useChanged();
    co_return true;
}

void HotkeyManager::stop()
{
    ++m_attempt;
    // A start still waiting for the desktop is called off too.
    if (m_trigger && (m_trigger->isActive() || m_triggerStarting))
        m_trigger->stop();
    m_triggerStarting = false;
    if (m_tap && m_tap->exists())
        m_tap->stop();
    m_isRunning = false;
    m_isHotkeyDown = false;
    m_holdInterrupted = false;
    if (m_monitor && m_monitorInstalled)
        m_monitor->stop();
    m_monitorInstalled = false;
}

void HotkeyManager::update(const HotkeyConfig &config)
{
    if (config == m_config)
        return;
    DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Hotkey geändert: ") + hotkeyName(m_config)
                                             + QStringLiteral(" → ") + hotkeyName(config));
    m_config = config;
    if (m_isHotkeyDown) {
        m_isHotkeyDown = false;
        m_holdInterrupted = false;
        reportLater(&HotkeyManager::released);
    }
    // A desktop binds one key: the new one replaces it there.
    rebind();
}

void HotkeyManager::rebind()
{
    if (!m_trigger || !m_isRunning)
        return;
    rebindNow();
}

QCoro::Task<> HotkeyManager::rebindNow()
{
    const LifetimeToken alive = m_lifetime.token();
    // The binding in force stays until the new one answers; this attempt is the latest now.
    const quint64 attempt = ++m_attempt;
    StartLog log;
    // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<bool> binding = startTrigger(log);
    const bool bound = co_await binding;
    if (!alive || attempt != m_attempt || bound)
        co_return;
    m_trigger->stop();
    m_isRunning = false;
    MainThread::post(this, [this, reason = m_startProblem.reason()] { emit lost(reason); });
}

KeyEvent HotkeyManager::triggerEvent(bool down) const
{
    if (m_config.mode == HotkeyConfig::Mode::holdModifier)
        return {KeyEvent::Type::flagsChanged, keyCode(m_config.modifier), down ? flagMask(m_config.modifier) : 0};
    return {down ? KeyEvent::Type::keyDown : KeyEvent::Type::keyUp, keyCode(m_config.combo),
            requiredFlags(m_config.combo)};
}

void HotkeyManager::triggerPressed()
{
    if (!m_isRunning)
        return;
    if (m_trigger->reports() == HotkeyTrigger::Reports::pressOnly) {
        ++m_observedEventCount;
        DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Hotkey GEDRÜCKT – Diktat umschalten"));
        reportLater(&HotkeyManager::toggled);
        return;
    }
    if (m_isHotkeyDown) {
        // sway swallows the release when another key went down during the hold and its chord was
        // not told (a key with two more modifiers, a release binding of the user's own on it): a
        // second press means that hold ended unseen, with a key typed in it.
        DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Zweiter Druck ohne Loslassen – die Taste war mit einer "
                                                            "weiteren Taste gedrückt."));
        handle({KeyEvent::Type::keyDown, KeyEvent::unknownKeyCode, triggerEvent(true).flags});
        handle(triggerEvent(false));
    }
    handle(triggerEvent(true));
}

void HotkeyManager::triggerReleased()
{
    if (!m_isRunning || m_trigger->reports() == HotkeyTrigger::Reports::pressOnly)
        return;
    handle(triggerEvent(false));
}

void HotkeyManager::triggerInterrupted()
{
    if (m_isRunning && m_isHotkeyDown && m_trigger->reports() == HotkeyTrigger::Reports::pressAndRelease)
        handle({KeyEvent::Type::keyDown, KeyEvent::unknownKeyCode, triggerEvent(true).flags});
}

void HotkeyManager::triggerLost(const QString &reason)
{
    if (!m_isRunning)
        return;
    DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Desktop hat den Hotkey verloren: ") + reason);
    m_isRunning = false;
    m_startProblem = Problem::because(reason);
    emit useChanged();
    if (m_isHotkeyDown) {
        m_isHotkeyDown = false;
        m_holdInterrupted = false;
        reportLater(&HotkeyManager::released);
    }
    MainThread::post(this, [this, reason] { emit lost(reason); });
}

void HotkeyManager::handle(const KeyEvent &event)
{
    if (event.type == KeyEvent::Type::tapDisabledByTimeout || event.type == KeyEvent::Type::tapDisabledByUserInput) {
        DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Tap wurde deaktiviert (")
                                                 + QString::number(std::uint32_t(event.type))
                                                 + QStringLiteral(") – reaktiviere."));
        if (m_tap && m_tap->exists()) {
            m_tap->enable();
            // A release that happened while the tap was off never arrives; without this the
            // recording would run on until the next press.
            if (m_isHotkeyDown && !hotkeyHeldNow())
                setDown(false);
        }
        return;
    }
    ++m_observedEventCount;

    if (m_config.mode == HotkeyConfig::Mode::holdModifier) {
        if (event.type == KeyEvent::Type::keyDown && m_isHotkeyDown && !m_holdInterrupted) {
            m_holdInterrupted = true;
            DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Hotkey zusammen mit weiterer Taste – kein Diktat."));
            reportLater(&HotkeyManager::holdInterrupted);
            return;
        }
        if (event.type != KeyEvent::Type::flagsChanged)
            return;
        const std::int64_t expected = keyCode(m_config.modifier);
        const std::uint64_t mask = flagMask(m_config.modifier);
        const bool matches = event.keyCode == expected;
        const bool down = (event.flags & mask) != 0;
        DiagnosticsLog::trace(tapCategory,
                              QStringLiteral("flagsChanged ") + stateText(event) + QStringLiteral(" erwarte ")
                                  + keyText(expected) + QStringLiteral(" maske=") + hex(mask)
                                  + QStringLiteral(" → ")
                                  + (matches ? (down ? QStringLiteral("TREFFER down") : QStringLiteral("TREFFER up"))
                                             : QStringLiteral("ignoriert")));
        if (matches)
            setDown(down);
        return;
    }

    if (event.type != KeyEvent::Type::keyDown && event.type != KeyEvent::Type::keyUp)
        return;
    if (event.keyCode != keyCode(m_config.combo))
        return;
    const bool isDown = event.type == KeyEvent::Type::keyDown;
    DiagnosticsLog::trace(tapCategory, (isDown ? QStringLiteral("keyDown") : QStringLiteral("keyUp"))
                                           + QStringLiteral(" ") + stateText(event));
    if (isDown) {
        const std::uint64_t required = requiredFlags(m_config.combo);
        if ((event.flags & required) != required) {
            DiagnosticsLog::trace(tapCategory, QStringLiteral("Modifier passen nicht – ignoriert."));
            return;
        }
        if (m_isHotkeyDown)
            return;
        setDown(true);
    } else {
        setDown(false);
    }
}

void HotkeyManager::handleMonitor(const KeyEvent &event)
{
    if (event.type != KeyEvent::Type::flagsChanged)
        return;
    ++m_monitorEventCount;
    DiagnosticsLog::trace(LogCategory::monitor, QStringLiteral("flagsChanged ") + keyText(event.keyCode, event.deviceKeycode)
                                                         + QStringLiteral(" XInput2-Zustand=") + hex(event.flags));
}

QString HotkeyManager::stateText(const KeyEvent &event) const
{
    if (m_trigger)
        return keyText(event.keyCode) + QStringLiteral(" (über ") + m_trigger->backendName() + QStringLiteral(") Zustand=")
            + hex(event.flags);
    return keyText(event.keyCode, event.deviceKeycode) + QStringLiteral(" XInput2-Zustand=") + hex(event.flags);
}

bool HotkeyManager::hotkeyHeldNow() const
{
    if (!m_tap)
        return m_isHotkeyDown;
    const KeyboardState state = m_tap->currentState();
    if (m_config.mode == HotkeyConfig::Mode::holdModifier)
        return (state.flags & flagMask(m_config.modifier)) != 0;
    return state.keysDown.contains(keyCode(m_config.combo));
}

HotkeyUse HotkeyManager::use() const
{
    if (!m_trigger)
        return HotkeyUse::held;
    if (m_isRunning)
        return ::hotkeyUse(m_trigger->reports());
    // A route that is not bound yet may still be one that toggles: named as held until then.
    return m_startProblem ? HotkeyUse::unbound : HotkeyUse::held;
}

QString HotkeyManager::hotkeyName(const HotkeyConfig &config) const
{
    // Where nothing binds the key, the log still names the key that was chosen.
    const HotkeyUse now = use();
    return now == HotkeyUse::unbound ? config.keysName() : ::hotkeyName(config, now);
}

void HotkeyManager::setDown(bool down)
{
    if (down == m_isHotkeyDown)
        return;
    m_isHotkeyDown = down;
    m_holdInterrupted = false;
    DiagnosticsLog::note(hotkeyCategory, down ? QStringLiteral("Hotkey GEDRÜCKT") : QStringLiteral("Hotkey LOSGELASSEN"));
    reportLater(down ? &HotkeyManager::pressed : &HotkeyManager::released);
}

void HotkeyManager::reportLater(void (HotkeyManager::*signal)())
{
    MainThread::post(this, [this, signal] { emit(this->*signal)(); });
}

QString HotkeyManager::diagnosticsSummary() const
{
    QStringList lines;
    const bool unbound = use() == HotkeyUse::unbound;
    lines << QStringLiteral("Hotkey: ") + ::hotkeyName(m_config, use());
    lines << QStringLiteral("Modus: ") + rawValue(m_config.mode) + QStringLiteral(", ") + keyText(keyCode(m_config.modifier))
                 + QStringLiteral(" (gespeichert als ") + rawValue(m_config.modifier) + QStringLiteral(", Maske ")
                 + hex(flagMask(m_config.modifier)) + QStringLiteral(")");
    lines << QStringLiteral("AT-SPI aktiv: ") + boolText(m_permissions.isAccessibilityTrusted());
    const QString route = m_trigger ? m_trigger->backendName() : QString();
    if (m_trigger && unbound) {
        // No route to name, and none that reports anything.
        lines << QStringLiteral("Anbindung: keine – nichts bindet den Hotkey");
        lines << QStringLiteral("Gemeldet: nichts");
        lines << QStringLiteral("Letzter Fehler: ") + m_startProblem.reason();
    } else if (m_trigger) {
        lines << QStringLiteral("Anbindung: ") + route + QStringLiteral(", gebunden: ")
                + boolText(m_trigger->isActive()) + QStringLiteral(", läuft: ") + boolText(m_isRunning);
        lines << QStringLiteral("Gemeldet: ")
                + (!m_isRunning ? QStringLiteral("noch nichts (der Hotkey wird gebunden)")
                   : m_trigger->reports() == HotkeyTrigger::Reports::pressOnly ? QStringLiteral("nur Drücken (Umschalten)")
                                                                               : QStringLiteral("Drücken und Loslassen"));
        if (m_startProblem)
            lines << QStringLiteral("Letzter Fehler: ") + m_startProblem.reason();
    } else {
        lines << QStringLiteral("Tap angelegt: ") + boolText(m_tap->exists()) + QStringLiteral(", läuft: ")
                + boolText(m_isRunning);
        if (m_tap->exists())
            lines << QStringLiteral("Tap aktiviert: ") + boolText(m_tap->isEnabled());
    }
    if (m_trigger && unbound) {
        lines << QStringLiteral("Vom Desktop gemeldete Ereignisse: ") + QString::number(m_observedEventCount);
        lines << QStringLiteral("Gegenprobe: keine (der Desktop bindet den Hotkey nicht)");
    } else if (m_trigger) {
        // The desktop shows the program its hotkey alone: nothing to cross-check it with.
        lines << QStringLiteral("Vom Desktop gemeldete Ereignisse (") + route + QStringLiteral("): ")
                + QString::number(m_observedEventCount);
        lines << QStringLiteral("Gegenprobe: keine (der Desktop meldet nur den Hotkey über ") + route + QStringLiteral(")");
    } else {
        lines << QStringLiteral("Vom Tap gesehene Ereignisse: ") + QString::number(m_observedEventCount);
        lines << QStringLiteral("Von der XInput2-Gegenprobe gesehene Ereignisse: ") + QString::number(m_monitorEventCount);
    }
    // Only where a keyboard held by another program can be seen at all (X11).
    if (m_permissions.detectsSecureInput()) {
        QString secure = QStringLiteral("Tastatur-Grab: ") + boolText(m_permissions.isSecureInputEnabled());
        if (const auto owner = m_permissions.secureInputOwner())
            secure += QStringLiteral(" (durch ") + owner->name + QStringLiteral(", PID ") + QString::number(owner->pid)
                + QStringLiteral(")");
        lines << secure;
    }
    lines << QStringLiteral("Programm: ") + QCoreApplication::applicationFilePath();
    return lines.join(QStringLiteral("\n  "));
}
