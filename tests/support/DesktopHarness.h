#pragma once

// What scripts/with-desktop provides to a desktop test, and the virtual microphone.
// Header only: desktop test programs include it, unit tests never do.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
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

// The PulseAudio sink that stands for the speakers; its monitor hears what the program plays.
inline QString speakerSink() { return qEnvironmentVariable("QUILLMAR_SPEAKER_SINK"); }

// Records the speakers' monitor as s16le 22050 Hz mono until stopped. A short fragment size,
// since parec's default hands audio over in blocks of seconds and a short sound may never
// arrive before the recording is stopped.
class SpeakerRecording {
public:
    static constexpr int sampleRate = 22050;

    SpeakerRecording()
    {
        m_process.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=") + speakerSink() + QStringLiteral(".monitor"),
                         QStringLiteral("--latency-msec=20"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--rate=%1").arg(sampleRate), QStringLiteral("--channels=1"), QStringLiteral("--raw")});
        m_process.waitForStarted();
    }
    ~SpeakerRecording() { stop(); }
    SpeakerRecording(const SpeakerRecording &) = delete;
    SpeakerRecording &operator=(const SpeakerRecording &) = delete;

    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // Samples recorded so far (the process keeps recording).
    QByteArray samples()
    {
        m_pcm += m_process.readAllStandardOutput();
        return m_pcm;
    }

    // The loudest sample recorded so far, 0 … 32768.
    int peak()
    {
        const QByteArray pcm = samples();
        const auto *data = reinterpret_cast<const qint16 *>(pcm.constData());
        int loudest = 0;
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            loudest = std::max(loudest, std::abs(int(data[i])));
        return loudest;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QByteArray m_pcm;
};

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
