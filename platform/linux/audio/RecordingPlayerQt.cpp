#include "platform/linux/audio/RecordingPlayerQt.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

RecordingPlayerQt::RecordingPlayerQt() = default;

RecordingPlayerQt::~RecordingPlayerQt()
{
    stop();
}

void RecordingPlayerQt::play(const QString &path)
{
    // A new player replaces the previous one, which stops it.
    stop();
    m_output = std::make_unique<QAudioOutput>();
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void RecordingPlayerQt::stop()
{
    // The player first: it still refers to its output.
    m_player.reset();
    m_output.reset();
}
