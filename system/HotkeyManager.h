#pragma once

#include "system/HotkeyConfig.h"

#include <QObject>
#include <QString>


class KeyEventTap;
class PermissionsManager;
struct KeyEvent;

// Watches the keyboard of the whole desktop for the push-to-talk hotkey and reports its press and
// release, always in a later turn of the main loop, never inside the tap's delivery.
class HotkeyManager final : public QObject {
    Q_OBJECT
public:
    // monitor is the optional diagnostic cross-check: a second, independent tap whose modifier
    // changes are only counted.
    HotkeyManager(HotkeyConfig config, KeyEventTap &tap, const PermissionsManager &permissions,
                  KeyEventTap *monitor = nullptr, QObject *parent = nullptr);
    ~HotkeyManager() override;

    bool start();
    void stop();
    void update(const HotkeyConfig &config);
    QString diagnosticsSummary() const;

    bool isRunning() const { return m_isRunning; }
    int observedEventCount() const { return m_observedEventCount; }
    int monitorEventCount() const { return m_monitorEventCount; }
    bool isHotkeyDown() const { return m_isHotkeyDown; }
    const HotkeyConfig &config() const { return m_config; }

    // The event types the tap listens for: key down, key up, flags changed.
    static constexpr std::uint64_t eventMask = 0x1C00;

signals:
    void pressed();
    void released();
    // A modifier hotkey is that one key held alone. When another key goes down during the hold
    // (AltGr+Q for "@" on German layouts), the hold is a key combination, not a dictation: this
    // comes once for the hold, and released() still follows when the modifier goes up.
    void holdInterrupted();

private:
    void handle(const KeyEvent &event);
    void handleMonitor(const KeyEvent &event);
    void setDown(bool down);
    void reportLater(void (HotkeyManager::*signal)());
    bool hotkeyHeldNow() const;

    HotkeyConfig m_config;
    KeyEventTap &m_tap;
    const PermissionsManager &m_permissions;
    KeyEventTap *m_monitor = nullptr;
    bool m_isRunning = false;
    int m_observedEventCount = 0;
    bool m_isHotkeyDown = false;
    bool m_holdInterrupted = false;
    bool m_monitorInstalled = false;
    int m_monitorEventCount = 0;
};
