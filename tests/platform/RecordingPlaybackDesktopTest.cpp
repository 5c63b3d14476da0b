#include "support/TestSupport.h"

#include "platform/core/AudioBuffer.h"
#include "platform/linux/audio/AudioFilesSndfile.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The recordings the history keeps are 32-bit float CAF files; RecordingPlayerQt plays them as
// here, through Qt Multimedia's FFmpeg backend.
TEST(RecordingPlayback, AKeptRecordingPlaysToItsEnd)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no audio output in this session";
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/dictation.caf");
    AudioFilesSndfile files;
    const AudioFormat format{16000, 1};
    {
        std::unique_ptr<AudioFileWriter> writer = files.openForWriting(path, format);
        ASSERT_TRUE(writer);
        std::vector<float> samples(8000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.2f * float(std::sin(double(i) * 0.05));
        ASSERT_TRUE(writer->write(AudioBuffer(samples.data(), std::uint32_t(samples.size()), format)));
    }

    QAudioOutput output;
    QMediaPlayer player;
    player.setAudioOutput(&output);
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return player.mediaStatus() == QMediaPlayer::EndOfMedia
                                                    || player.error() != QMediaPlayer::NoError; },
                                       std::chrono::seconds(10)))
        << "status " << int(player.mediaStatus());
    EXPECT_EQ(player.error(), QMediaPlayer::NoError) << player.errorString().toStdString();
    EXPECT_NEAR(double(player.duration()), 500.0, 60.0);
}

} // namespace
