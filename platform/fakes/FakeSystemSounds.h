#pragma once

#include "platform/services/SystemSounds.h"

#include <QStringList>

// Test double: remembers what was played.
class FakeSystemSounds final : public SystemSounds {
public:
    void play(const QString &name) override { m_played << name; }
    const QStringList &played() const { return m_played; }
    void clear() { m_played.clear(); }

private:
    QStringList m_played;
};
