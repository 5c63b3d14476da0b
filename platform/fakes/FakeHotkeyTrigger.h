#pragma once

#include "platform/services/HotkeyTrigger.h"

#include <QStringList>

// Test double of a desktop that binds the hotkey: tests press and release it by hand; what was
// bound and removed is kept in a transcript ("start(LOGO+SHIFT+d)", "stop").
class FakeHotkeyTrigger final : public HotkeyTrigger {
    Q_OBJECT
public:
    explicit FakeHotkeyTrigger(Reports reports = Reports::pressAndRelease, QObject *parent = nullptr)
        : HotkeyTrigger(parent), m_reports(reports)
    {
    }

    QString backendName() const override { return QStringLiteral("Test"); }
    Reports reports() const override { return m_reports; }
    QCoro::Task<Problem> start(TriggerHotkey hotkey) override;
    void stop() override;
    bool isActive() const override { return m_active; }

    // The reason the next start() refuses with; empty: it binds.
    void setRefusal(const QString &reason) { m_refusal = reason; }
    void press() { emit pressed(); }
    void release() { emit released(); }
    void interrupt() { emit interrupted(); }
    void lose(const QString &reason);

    const TriggerHotkey &hotkey() const { return m_hotkey; }
    const QStringList &transcript() const { return m_transcript; }

private:
    Reports m_reports;
    bool m_active = false;
    QString m_refusal;
    TriggerHotkey m_hotkey;
    QStringList m_transcript;
};
