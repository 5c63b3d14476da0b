#pragma once

#include "platform/core/AudioBuffer.h"
#include "platform/core/Error.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AudioEngine;
class AudioFileWriter;
class AudioFiles;
class Clock;
class InputDevices;
namespace RecordingsFolder {
class Open;
}

class AudioRecorderError final : public QuillmarError {
public:
    enum class Kind { engineFailed, noInputDevice };

    static AudioRecorderError engineFailed(QString detail) { return {Kind::engineFailed, std::move(detail)}; }
    static AudioRecorderError noInputDevice() { return {Kind::noInputDevice, {}}; }

    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    QString errorDescription() const override;

private:
    AudioRecorderError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail)) {}
    Kind m_kind;
    QString m_detail;
};

// Captures the microphone for one dictation at a time. Every captured buffer goes, on the capture
// thread, to onBuffer (the active recognizer), into the recording file, and into the
// level meter. During a recording it watches the audio configuration and reports changes.
// All members are used on the main thread.
class AudioRecorder final : public QObject {
    Q_OBJECT
public:
    struct ConfigurationChange {
        enum class Kind { resumed, formatChanged, failed };
        Kind kind;
        // The device name (resumed, formatChanged) or the failure message.
        QString text;
        bool operator==(const ConfigurationChange &) const = default;
    };

    AudioRecorder(const InputDevices &devices, std::unique_ptr<AudioEngine> engine, AudioFiles &files,
                  Clock &clock, QObject *parent = nullptr);
    ~AudioRecorder() override;

    // The one consumer of the captured buffers (the active recognizer), called on the capture
    // thread. A plain callback, not a signal: it must run there without a queue or a lock, and
    // the recorder serves one recognizer at a time, so setting it replaces the previous one on
    // purpose. Read at each start, and again when the tap is installed after a configuration
    // change; a change during a recording takes effect at the next start.
    void setOnBuffer(AudioBufferCallback callback) { m_onBuffer = std::move(callback); }
    // The chosen microphone's UID; none records from the system default input.
    void setPreferredDeviceUID(std::optional<QString> uid) { m_preferredDeviceUID = std::move(uid); }
    const std::optional<QString> &preferredDeviceUID() const { return m_preferredDeviceUID; }

    // Begins a recording (a no-op while one runs). Throws AudioRecorderError, or AudioFileError
    // when the recording file cannot be opened.
    void start(bool writeToDisk);
    // Ends the recording, if any, and returns the recording file, also when nothing was recording.
    std::optional<QString> stop();
    // Deletes the recording file and forgets it.
    void discardRecording();
    // Forgets the recording file without deleting it; the caller now owns it, with the live text
    // and the owner note beside it, which stay until the caller has put the text somewhere safe.
    std::optional<QString> detachRecording();

    // Keeps the recognizer's text so far beside the recording file, so that a run that ends
    // without its shutdown (SIGKILL, power loss) leaves the text for the next start to rescue.
    // Does nothing without a recording file.
    void keepLiveText(const QString &text);
    // Where the live text of a recording lies: the recording's name with ".txt".
    static QString liveTextPath(const QString &recording);
    // The recordings' file extension.
    static inline const QString recordingExtension = QStringLiteral("caf");

    bool isRecording() const { return m_isRecording; }
    const std::optional<QString> &filePath() const { return m_filePath; }
    const std::optional<QDateTime> &startedAt() const { return m_startedAt; }
    // Seconds since the recording started; 0 without one.
    double duration() const;

    // The private folder of the recordings of running dictations (RecordingsFolder::path()).
    static QString recordingsFolder();

signals:
    // The smoothed level 0…1, on the main thread, at most about twenty times a second; 0 at stop.
    void levelMeasured(float level);
    // A change of the audio configuration during a recording, on the main thread.
    void configurationChangeReported(const AudioRecorder::ConfigurationChange &change);

private:
    void selectInputDevice();
    void installTap(const AudioFormat &format);
    void handleBuffer(const AudioBuffer &buffer, const AudioBufferCallback &onBuffer);
    void reportLevel(const AudioBuffer &buffer);
    void closeFile();
    void configurationChanged();
    void report(ConfigurationChange change);

    const InputDevices &m_devices;
    std::unique_ptr<AudioEngine> m_engine;
    AudioFiles &m_files;
    Clock &m_clock;

    AudioBufferCallback m_onBuffer;
    std::optional<QString> m_preferredDeviceUID;

    bool m_isRecording = false;
    std::optional<QString> m_filePath;
    std::optional<QDateTime> m_startedAt;
    qint64 m_startedAtMs = 0;
    std::optional<AudioFormat> m_activeFormat;
    QMetaObject::Connection m_configurationObserver;

    // Guards m_file between the capture thread and the main thread; held only to set, clear or
    // write it.
    std::mutex m_fileLock;
    std::unique_ptr<AudioFileWriter> m_file;
    // The recordings folder as opened for the recording: its files are made and replaced there.
    std::unique_ptr<RecordingsFolder::Open> m_folder;
    bool m_liveTextKept = false;
    bool m_liveTextFailureLogged = false;

    // Capture-thread state while recording (the main thread touches it only before the tap runs).
    float m_smoothedLevel = 0;
    bool m_meterWanted = false;
    std::optional<qint64> m_lastLevelReportMs;
};
