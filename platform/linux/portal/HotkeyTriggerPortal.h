#pragma once

#include "platform/services/HotkeyTrigger.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

class GlobalShortcutsSignals;

// The hotkey through the GlobalShortcuts portal (KDE Plasma 5.27, GNOME 48 and later): one
// session holding one shortcut, the program's hotkey as its preferred trigger.
class HotkeyTriggerPortal final : public HotkeyTrigger {
    Q_OBJECT
public:
    // The session's fixed token: the desktop names the program's shortcut group after it in its
    // settings, so it stays the same from one start to the next.
    static inline const QString sessionToken = QStringLiteral("quillmar");

    // One shortcut per hotkey ("diktat_logo_shift_d"): KDE keeps the key it first gave a
    // shortcut and takes no later preferred trigger for it, so a new hotkey needs a new one.
    static QString shortcutId(const TriggerHotkey &hotkey);

    explicit HotkeyTriggerPortal(QDBusConnection bus, QObject *parent = nullptr);
    ~HotkeyTriggerPortal() override;

    QString backendName() const override { return QStringLiteral("GlobalShortcuts-Portal"); }
    Reports reports() const override { return Reports::pressAndRelease; }
    // Waits up to three seconds for the portal's answer: a desktop without a backend for it (sway)
    // advertises the interface and refuses only then.
    Problem start(const TriggerHotkey &hotkey) override;
    void stop() override;
    bool isActive() const override { return !m_session.isEmpty(); }

    // "LOGO+SHIFT+d", "ISO_Level3_Shift": the shortcut as the portal's trigger strings write it.
    static QString preferredTrigger(const TriggerHotkey &hotkey);

private:
    void lose(const QString &reason);

    QDBusConnection m_bus;
    std::unique_ptr<GlobalShortcutsSignals> m_signals;
    // Owns the signal matches of one session; dropped with it.
    std::unique_ptr<QObject> m_sessionMatches;
    QString m_session;
    int m_requestCount = 0;
};
