#include "system/HotkeyManager.h"

#include "base/DiagnosticsLog.h"
#include "platform/core/MainThread.h"
#include "platform/services/KeyEventTap.h"
#include "system/PermissionsManager.h"
#include "system/X11KeyMap.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

const QString hotkeyCategory = QStringLiteral("hotkey");
const QString tapCategory = QStringLiteral("tap");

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
    : QObject(parent), m_config(config), m_tap(tap), m_permissions(permissions), m_monitor(monitor)
{
    connect(&m_tap, &KeyEventTap::keyEvent, this, &HotkeyManager::handle);
    if (m_monitor)
        connect(m_monitor, &KeyEventTap::keyEvent, this, &HotkeyManager::handleMonitor);
}

HotkeyManager::~HotkeyManager()
{
    stop();
}

bool HotkeyManager::start()
{
    stop();
    const bool trusted = m_permissions.isAccessibilityTrusted();
    DiagnosticsLog::note(hotkeyCategory, QStringLiteral("start() – AT-SPI aktiv=") + boolText(trusted)
                                             + QStringLiteral(", Hotkey=") + m_config.displayName());
    if (!trusted) {
        DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Abbruch: keine Bedienungshilfen-Berechtigung."));
        return false;
    }
    if (m_permissions.isSecureInputEnabled()) {
        QString line = QStringLiteral("WARNUNG: Tastatur-Grab ist aktiv");
        if (const auto owner = m_permissions.secureInputOwner())
            line += QStringLiteral(" (durch ") + owner->name + QStringLiteral(")");
        DiagnosticsLog::note(hotkeyCategory, line + QStringLiteral(" – der XInput2-Tap bekommt keine Tastenereignisse."));
    }
    if (!m_tap.start()) {
        DiagnosticsLog::note(hotkeyCategory, QStringLiteral("XInput2-Tap ließ sich nicht anlegen – Tap nicht angelegt."));
        return false;
    }
    m_isRunning = true;
    m_observedEventCount = 0;
    DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Tap aktiv=") + boolText(m_tap.isEnabled())
                                             + QStringLiteral(", Maske=") + hex(eventMask));

    if (m_monitor) {
        m_monitor->stop();
        m_monitorInstalled = m_monitor->start();
    }
    DiagnosticsLog::note(hotkeyCategory, m_monitorInstalled ? QStringLiteral("XInput2-Gegenprobe aktiv")
                                                            : QStringLiteral("XInput2-Gegenprobe NICHT aktiv"));
    return true;
}

void HotkeyManager::stop()
{
    if (m_tap.exists())
        m_tap.stop();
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
    DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Hotkey geändert: ") + m_config.displayName()
                                             + QStringLiteral(" → ") + config.displayName());
    m_config = config;
    if (m_isHotkeyDown) {
        m_isHotkeyDown = false;
        m_holdInterrupted = false;
        reportLater(&HotkeyManager::released);
    }
}

void HotkeyManager::handle(const KeyEvent &event)
{
    if (event.type == KeyEvent::Type::tapDisabledByTimeout || event.type == KeyEvent::Type::tapDisabledByUserInput) {
        DiagnosticsLog::note(hotkeyCategory, QStringLiteral("Tap wurde deaktiviert (")
                                                 + QString::number(std::uint32_t(event.type))
                                                 + QStringLiteral(") – reaktiviere."));
        if (m_tap.exists()) {
            m_tap.enable();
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
                              QStringLiteral("flagsChanged ") + keyText(event.keyCode, event.deviceKeycode)
                                  + QStringLiteral(" XInput2-Zustand=") + hex(event.flags) + QStringLiteral(" erwarte ")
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
                                           + QStringLiteral(" ") + keyText(event.keyCode, event.deviceKeycode)
                                           + QStringLiteral(" XInput2-Zustand=") + hex(event.flags));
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
    DiagnosticsLog::trace(QStringLiteral("monitor"), QStringLiteral("flagsChanged ") + keyText(event.keyCode, event.deviceKeycode)
                                                         + QStringLiteral(" XInput2-Zustand=") + hex(event.flags));
}

bool HotkeyManager::hotkeyHeldNow() const
{
    const KeyboardState state = m_tap.currentState();
    if (m_config.mode == HotkeyConfig::Mode::holdModifier)
        return (state.flags & flagMask(m_config.modifier)) != 0;
    return state.keysDown.contains(keyCode(m_config.combo));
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
    lines << QStringLiteral("Hotkey: ") + m_config.displayName();
    lines << QStringLiteral("Modus: ") + rawValue(m_config.mode) + QStringLiteral(", ") + keyText(keyCode(m_config.modifier))
                 + QStringLiteral(" (gespeichert als ") + rawValue(m_config.modifier) + QStringLiteral(", Maske ")
                 + hex(flagMask(m_config.modifier)) + QStringLiteral(")");
    lines << QStringLiteral("AT-SPI aktiv: ") + boolText(m_permissions.isAccessibilityTrusted());
    lines << QStringLiteral("Tap angelegt: ") + boolText(m_tap.exists()) + QStringLiteral(", läuft: ") + boolText(m_isRunning);
    if (m_tap.exists())
        lines << QStringLiteral("Tap aktiviert: ") + boolText(m_tap.isEnabled());
    lines << QStringLiteral("Vom Tap gesehene Ereignisse: ") + QString::number(m_observedEventCount);
    lines << QStringLiteral("Von der XInput2-Gegenprobe gesehene Ereignisse: ") + QString::number(m_monitorEventCount);
    QString secure = QStringLiteral("Tastatur-Grab: ") + boolText(m_permissions.isSecureInputEnabled());
    if (const auto owner = m_permissions.secureInputOwner())
        secure += QStringLiteral(" (durch ") + owner->name + QStringLiteral(", PID ") + QString::number(owner->pid)
            + QStringLiteral(")");
    lines << secure;
    lines << QStringLiteral("Programm: ") + QCoreApplication::applicationFilePath();
    return lines.join(QStringLiteral("\n  "));
}
