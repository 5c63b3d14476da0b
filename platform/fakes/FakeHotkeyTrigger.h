#pragma once

#include "platform/core/Awaited.h"
#include "platform/core/Lifetime.h"
#include "platform/services/HotkeyTrigger.h"

#include <QStringList>

#include <memory>

// Test double of a desktop that binds the hotkey: tests press and release it by hand; what was
// bound and removed is kept in a transcript ("start(LOGO+SHIFT+d)", "stop"). It answers a start at
// once, or, after answerLater(), when the test calls answer().
class FakeHotkeyTrigger final : public HotkeyTrigger {
    Q_OBJECT
public:
    explicit FakeHotkeyTrigger(Reports reports = Reports::pressAndRelease, QObject *parent = nullptr)
        : HotkeyTrigger(parent), m_reports(reports)
    {
    }
    ~FakeHotkeyTrigger() override;

    QString backendName() const override { return QStringLiteral("Test"); }
    Reports reports() const override { return m_reports; }
    QCoro::Task<Problem> start(TriggerHotkey hotkey) override;
    void stop() override;
    bool isActive() const override { return m_active; }

    // The reason the next start() refuses with; empty: it binds.
    void setRefusal(const QString &reason) { m_refusal = reason; }
    // The next starts wait for answer(), as a desktop that takes its time.
    void answerLater() { m_answerLater = true; }
    // Answers the start that waits (with the refusal, if one is set); false when none waits.
    bool answer();
    bool isAnswerPending() const { return m_pending != nullptr; }
    void press() { emit pressed(); }
    void release() { emit released(); }
    void interrupt() { emit interrupted(); }
    void lose(const QString &reason);

    const TriggerHotkey &hotkey() const { return m_hotkey; }
    const QStringList &transcript() const { return m_transcript; }

private:
    Reports m_reports;
    bool m_active = false;
    bool m_answerLater = false;
    QString m_refusal;
    TriggerHotkey m_hotkey;
    QStringList m_transcript;
    std::shared_ptr<Awaited<Problem>> m_pending;
    Lifetime m_lifetime;
};
