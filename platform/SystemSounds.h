#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Short feedback sounds played by name ("Tink", "Pop", "Funk"); a name without a sound plays
// nothing.
class SystemSounds {
public:
    virtual ~SystemSounds() = default;
    virtual void play(const QString &name) = 0;

    // The sounds shipped with the program, played through Qt Multimedia.
    static std::unique_ptr<SystemSounds> createDefault();
};

// Test double: remembers what was played.
class FakeSystemSounds final : public SystemSounds {
public:
    void play(const QString &name) override { m_played << name; }
    const QStringList &played() const { return m_played; }
    void clear() { m_played.clear(); }

private:
    QStringList m_played;
};
