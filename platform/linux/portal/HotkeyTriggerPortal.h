#pragma once

#include "platform/core/Lifetime.h"
#include "platform/services/HotkeyTrigger.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>

class GlobalShortcutsSignals;
class PortalSession;
struct PortalAnswer;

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

    explicit HotkeyTriggerPortal(QDBusConnection bus, std::chrono::milliseconds answerTimeout = defaultAnswerTimeout(),
                                 QObject *parent = nullptr);
    ~HotkeyTriggerPortal() override;

    QString backendName() const override { return QStringLiteral("GlobalShortcuts-Portal"); }
    Reports reports() const override { return Reports::pressAndRelease; }
    // A desktop without a backend for it (sway) advertises the interface and refuses only in its
    // answer.
    QCoro::Task<Problem> start(TriggerHotkey hotkey) override;
    void stop() override;
    bool isActive() const override { return m_active; }

    // "LOGO+SHIFT+d", "ISO_Level3_Shift": the shortcut as the portal's trigger strings write it.
    static QString preferredTrigger(const TriggerHotkey &hotkey);

private:
    static std::chrono::milliseconds defaultAnswerTimeout();
    static Problem problemOf(const PortalAnswer &answer);
    // CreateSession's options: the session's token and the one shortcut.
    static QVariantMap sessionOptions(const TriggerHotkey &hotkey);
    void lose(const QString &reason);

    QDBusConnection m_bus;
    std::chrono::milliseconds m_answerTimeout;
    std::unique_ptr<GlobalShortcutsSignals> m_signals;
    std::unique_ptr<PortalSession> m_session;
    // Owns the matches of the shortcut's signals; dropped with the session.
    std::unique_ptr<QObject> m_shortcutMatches;
    bool m_active = false;
    quint64 m_run = 0;
    Lifetime m_lifetime;
};
