#pragma once

#include <QString>

// Short feedback sounds played by name ("Tink", "Pop", "Funk"); a name without a sound plays
// nothing.
class SystemSounds {
public:
    virtual ~SystemSounds() = default;
    virtual void play(const QString &name) = 0;
};
