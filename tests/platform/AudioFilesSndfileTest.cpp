#include "platform/linux/audio/AudioFilesSndfile.h"

#include "platform/fakes/FakeAudioEngine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(AudioFilesSndfileTest, CafRoundTripKeepsFormatAndSamples)
{
    QTemporaryDir folder;
    AudioFilesSndfile files;
    for (const AudioFormat format : {AudioFormat{16000, 1}, AudioFormat{48000, 2}}) {
        SCOPED_TRACE(format.description().toStdString());
        const QString path = folder.filePath(QStringLiteral("take.caf"));
        const auto first = FakeAudioEngine::sine(440, 0.5f, 1000, format);
        const auto second = FakeAudioEngine::square(0.25f, 24, format);
        {
            auto writer = files.openForWriting(path, format);
            EXPECT_TRUE(writer->write(AudioBuffer(first.data(), 1000, format)));
            EXPECT_TRUE(writer->write(AudioBuffer(second.data(), 24, format)));
            // Audio of another layout would scramble the file; it is refused.
            EXPECT_FALSE(writer->write(AudioBuffer(first.data(), 500, AudioFormat{format.sampleRate, format.channelCount + 1})));
            EXPECT_FALSE(writer->write(AudioBuffer(nullptr, 10, format)));
        }
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_EQ(raw.read(4), QByteArray("caff"));

        const auto contents = files.read(path);
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->format, format);
        auto expected = first;
        expected.insert(expected.end(), second.begin(), second.end());
        EXPECT_EQ(contents->samples, expected);
        EXPECT_DOUBLE_EQ(contents->duration(), 1024 / format.sampleRate);
    }
}

TEST(AudioFilesSndfileTest, OpenFailuresAreErrorsAndUnreadableFilesAreNone)
{
    QTemporaryDir folder;
    AudioFilesSndfile files;
    struct Case {
        const char *what;
        QString path;
        AudioFormat format;
    };
    const Case cases[] = {
        {"missing folder", folder.filePath(QStringLiteral("nowhere/take.caf")), {48000, 1}},
        {"unusable format", folder.filePath(QStringLiteral("take.caf")), {0, 1}},
    };
    for (const Case &c : cases) {
        try {
            files.openForWriting(c.path, c.format);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const AudioFileError &error) {
            EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("Aufnahmedatei konnte nicht angelegt werden: ")))
                << c.what;
            EXPECT_FALSE(error.detail().isEmpty()) << c.what;
        }
    }
    QFile text(folder.filePath(QStringLiteral("notes.caf")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("kein Audio");
    text.close();
    EXPECT_FALSE(files.read(text.fileName()));
    EXPECT_FALSE(files.read(folder.filePath(QStringLiteral("absent.caf"))));
}
