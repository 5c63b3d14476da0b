// The shipped sounds are long enough to be heard at all, and short enough that the bound on a
// play never cuts one.

#include "platform/linux/audio/SystemSoundsQt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

// Seconds of audio in a PCM WAV file, from its format and data chunks; -1 when it is none.
double wavSeconds(const QByteArray &wav)
{
    if (!wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return -1;
    quint32 bytesPerSecond = 0;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        if (id == "fmt " && size >= 16)
            bytesPerSecond = qFromLittleEndian<quint32>(wav.constData() + at + 16);
        if (id == "data" && bytesPerSecond > 0)
            return double(size) / bytesPerSecond;
        at += 8 + size + (size & 1);
    }
    return -1;
}

TEST(SystemSoundsQt, everyShippedSoundOutlastsTheOutputsPreBufferAndEndsWellWithinThePlayBound)
{
    // Registers the sound resources.
    SystemSoundsQt sounds;
    // PulseAudio holds back a stream until Qt's pre-buffer of about 0.15 s is full.
    constexpr double shortestHeard = 0.3;
    // A second of the bound left for the pre-buffer and an output slow to start.
    constexpr double longestPlayed = std::chrono::duration<double>(SystemSoundsQt::playBound).count() - 1.0;
    const QStringList names = QDir(QStringLiteral(":/sounds")).entryList(QDir::Files);
    ASSERT_TRUE(names.contains(QStringLiteral("start.wav"))) << names.join(QLatin1Char(' ')).toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(QStringLiteral(":/sounds/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const double seconds = wavSeconds(file.readAll());
        EXPECT_GE(seconds, shortestHeard);
        EXPECT_LE(seconds, longestPlayed);
    }
}

} // namespace
