#pragma once

#include "platform/services/RecordingPlayer.h"

#include <QStringList>

// Test double: records "play(<path>)" and "stop()" in order.
class FakeRecordingPlayer final : public RecordingPlayer {
public:
    void play(const QString &path) override { m_calls << QStringLiteral("play(%1)").arg(path); }
    void stop() override { m_calls << QStringLiteral("stop()"); }
    const QStringList &calls() const { return m_calls; }

private:
    QStringList m_calls;
};
