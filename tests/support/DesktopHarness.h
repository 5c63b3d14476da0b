#pragma once

// What scripts/with-desktop provides to a desktop test, and the virtual microphone.
// Header only: desktop test programs include it, unit tests never do.

#include "platform/linux/SpeechRecognizerPocketSphinx.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

namespace DesktopHarness {

// True inside scripts/with-desktop.
inline bool inside() { return qEnvironmentVariableIsSet("QUILLMAR_DESKTOP"); }

// The PulseAudio source name of the virtual microphone; it is also the Qt audio device id.
inline QByteArray microphoneId() { return qgetenv("QUILLMAR_MIC_SOURCE"); }

inline bool hasMicrophone()
{
    return !microphoneId().isEmpty() && !qEnvironmentVariableIsEmpty("QUILLMAR_MIC_PLAY");
}

// The recording speech tests play into the microphone (Debian's pocketsphinx-testdata): "go forward
// ten meters", 0.5 s of near silence, then about 2 s of speech.
inline QString testRecording() { return QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw"); }

// What a test that plays the test recording into the microphone needs beyond the recording.
enum class SpeechNeeds { recordingOnly, recognizer };

// Why such a test cannot run here (for GTEST_SKIP), or nothing when it can: the harness, its
// microphone, the test recording and, for SpeechNeeds::recognizer, the system's PocketSphinx model.
inline std::optional<std::string> speechSkipReason(SpeechNeeds needs)
{
    if (!inside())
        return "not running inside scripts/with-desktop";
    if (!hasMicrophone())
        return "the harness has no virtual microphone (PulseAudio missing)";
    if (!QFile::exists(testRecording()))
        return "pocketsphinx-testdata is not installed";
    if (needs == SpeechNeeds::recognizer
        && !SpeechRecognizerPocketSphinx().hasRecognizer(QStringLiteral("en-US")))
        return "no PocketSphinx model (pocketsphinx-en-us)";
    return std::nullopt;
}

// Starts playing an audio file into the microphone at real-time pace (anything sox reads;
// *.raw is s16le 16 kHz mono). The process ends when the file has been played; the caller
// waits for it or lets it run. Start recording first: the microphone keeps audio played
// while nobody records and hands it to the next recording.
inline std::unique_ptr<QProcess> playIntoMicrophone(const QString &file, const QStringList &options = {})
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(qEnvironmentVariable("QUILLMAR_MIC_PLAY"), options + QStringList{file});
    process->waitForStarted();
    return process;
}

// Blocks until the whole file was played; true on success.
inline bool playIntoMicrophoneAndWait(const QString &file, int timeoutMs = 60000)
{
    auto process = playIntoMicrophone(file);
    return process->waitForFinished(timeoutMs) && process->exitStatus() == QProcess::NormalExit
        && process->exitCode() == 0;
}

// Drops whatever was played while nobody recorded (a fresh pipe source, same device id).
inline bool resetMicrophone()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(qEnvironmentVariable("QUILLMAR_MIC_PLAY"), {QStringLiteral("--reset")});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Runs a small command-line tool and returns its standard output; nothing when it failed.
inline std::optional<QString> run(const QString &program, const QStringList &arguments, int timeoutMs = 10000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A root window property as xprop prints it ("" when unset).
inline QString rootProperty(const QString &name)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), name}).value_or(QString());
}

} // namespace DesktopHarness
