#pragma once

#include "platform/services/RecordingPlayer.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// Playback through Qt Multimedia: a new player for each file, so that a second press starts the
// recording again from its start.
class RecordingPlayerQt final : public RecordingPlayer {
public:
    RecordingPlayerQt();
    ~RecordingPlayerQt() override;

    void play(const QString &path) override;
    void stop() override;

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
