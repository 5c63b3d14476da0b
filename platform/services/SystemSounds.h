#pragma once

#include <QString>

// Short feedback sounds played by name ("start" when recording begins, "done" when a text is
// delivered, "error" when a dictation fails or is rescued); a name without a sound plays
// nothing.
class SystemSounds {
public:
    virtual ~SystemSounds() = default;
    virtual void play(const QString &name) = 0;
};
