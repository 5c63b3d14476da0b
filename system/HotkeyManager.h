#pragma once

#include "system/HotkeyConfig.h"
#include "system/TriggerHotkeys.h"

#include "platform/core/Lifetime.h"
#include "platform/core/Problem.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

class HotkeyTrigger;
class KeyEventTap;
class PermissionsManager;
struct KeyEvent;

// Watches the keyboard of the whole desktop for the push-to-talk hotkey and reports its press and
// release, always in a later turn of the main loop, never inside the tap's delivery. Where the
// desktop shows the program no keys (Wayland), a hotkey trigger binds the hotkey instead; its press
// and release become the key events the same rules judge.
class HotkeyManager final : public QObject {
    Q_OBJECT
public:
    // monitor is the optional diagnostic cross-check: a second, independent tap whose modifier
    // changes are only counted.
    HotkeyManager(HotkeyConfig config, KeyEventTap &tap, const PermissionsManager &permissions,
                  KeyEventTap *monitor = nullptr, QObject *parent = nullptr);
    HotkeyManager(HotkeyConfig config, HotkeyTrigger &trigger, const PermissionsManager &permissions,
                  QObject *parent = nullptr);
    ~HotkeyManager() override;

    // What a start writes to the log: every line, or, for a start tried again and again, only
    // those of a start that runs or fails for another reason than the start before it.
    enum class StartNotes { all, whenChanged };
    // Starts the tap, or binds the hotkey through the trigger, whose desktop answers later; true
    // when it runs. A stop() or a later start() meanwhile wins: this one then ends false and
    // changes nothing.
    QCoro::Task<bool> start(StartNotes notes = StartNotes::all);
    void stop();
    void update(const HotkeyConfig &config);
    // Binds the same hotkey again through the trigger, whose route may have changed (the user
    // allowed reading the keyboard devices); nothing without a trigger. A refusal is a loss.
    void rebind();
    QString diagnosticsSummary() const;

    bool isRunning() const { return m_isRunning; }
    // The desktop binds the hotkey; it needs no accessibility bus.
    bool usesTrigger() const { return m_trigger != nullptr; }
    // Why the last start() failed; none after a successful one.
    const Problem &startProblem() const { return m_startProblem; }
    int observedEventCount() const { return m_observedEventCount; }
    int monitorEventCount() const { return m_monitorEventCount; }
    bool isHotkeyDown() const { return m_isHotkeyDown; }
    const HotkeyConfig &config() const { return m_config; }
    // What the key does now: held (the tap, or a route that reports its release), toggled (a
    // route that reports presses only), or unbound (the desktop refused it or dropped it). Named
    // as held while a route is still being bound.
    HotkeyUse use() const;

    // The event types the tap listens for: key down, key up, flags changed.
    static constexpr std::uint64_t eventMask = 0x1C00;

signals:
    void pressed();
    void released();
    // A modifier hotkey is that one key held alone. When another key goes down during the hold
    // (AltGr+Q for "@" on German layouts), the hold is a key combination, not a dictation: this
    // comes once for the hold, and released() still follows when the modifier goes up.
    void holdInterrupted();
    // A desktop that reports presses only: each press starts or ends the dictation.
    void toggled();
    // The desktop dropped the hotkey and it could not be bound again; the manager is stopped.
    void lost(const QString &reason);
    // use() may have changed: a route bound the hotkey, refused it or dropped it.
    void useChanged();

private:
    // The lines of one start: written at once, or held until its outcome is known.
    struct StartLog {
        bool holding = false;
        QStringList held;
        void note(const QString &line);
    };
    void handle(const KeyEvent &event);
    bool startTap(StartLog &log);
    QCoro::Task<bool> startTrigger(StartLog &log);
    QCoro::Task<> rebindNow();
    void triggerPressed();
    void triggerReleased();
    void triggerInterrupted();
    void triggerLost(const QString &reason);
    KeyEvent triggerEvent(bool down) const;
    void handleMonitor(const KeyEvent &event);
    void setDown(bool down);
    void reportLater(void (HotkeyManager::*signal)());
    bool hotkeyHeldNow() const;
    // "Taste=… XInput2-Zustand=…" for the tap, "Taste=… (über sway-IPC) Zustand=…" for a route.
    QString stateText(const KeyEvent &event) const;
    // Held, or pressed to start and to end where the bound route reports presses only.
    QString hotkeyName(const HotkeyConfig &config) const;

    HotkeyConfig m_config;
    KeyEventTap *m_tap = nullptr;
    HotkeyTrigger *m_trigger = nullptr;
    Problem m_startProblem;
    const PermissionsManager &m_permissions;
    KeyEventTap *m_monitor = nullptr;
    bool m_isRunning = false;
    int m_observedEventCount = 0;
    bool m_isHotkeyDown = false;
    bool m_holdInterrupted = false;
    bool m_monitorInstalled = false;
    int m_monitorEventCount = 0;
    // Each start and stop begins an attempt; a start whose attempt is no longer the latest ends.
    quint64 m_attempt = 0;
    bool m_triggerStarting = false;
    Lifetime m_lifetime;
};
