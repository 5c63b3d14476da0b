#pragma once

#include <QString>

// Plays a kept recording (the history's) on the default output, one at a time. Main thread only.
class RecordingPlayer {
public:
    virtual ~RecordingPlayer() = default;
    // Plays the file from its start; a playback under way stops first.
    virtual void play(const QString &path) = 0;
    virtual void stop() = 0;
};
