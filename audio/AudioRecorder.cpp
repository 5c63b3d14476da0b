#include "audio/AudioRecorder.h"

#include "audio/AudioDevices.h"
#include "audio/AudioLevel.h"
#include "audio/RecordingsFolder.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/core/MainThread.h"
#include "platform/services/AudioEngine.h"
#include "platform/services/AudioFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMetaMethod>
#include <QUuid>

#include <cerrno>
#include <cstring>

namespace {

const QString category = LogCategory::audio;
constexpr std::uint32_t tapBufferSize = 2048;
// Level reports reach the interface at most this often.
constexpr qint64 levelReportIntervalMs = 50;

// The private folder, open for a new recording; none when it is refused (the dictation then runs
// without a file, and says why in the log).
std::unique_ptr<RecordingsFolder::Open> openRecordingsFolder()
{
    auto folder = std::make_unique<RecordingsFolder::Open>(AudioRecorder::recordingsFolder());
    if (folder->isOpen())
        return folder;
    DiagnosticsLog::note(category, QStringLiteral("Aufnahmeordner abgelehnt: ") + folder->problem().reason()
                                       + QStringLiteral(" Das Diktat wird nicht auf der Platte gesichert."));
    return nullptr;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

void removeRecordingFiles(const RecordingsFolder::Open &folder, const QString &recording)
{
    folder.remove(fileName(recording));
    folder.remove(fileName(AudioRecorder::liveTextPath(recording)));
    folder.remove(fileName(RecordingsFolder::ownerNotePath(recording)));
}

} // namespace

QString AudioRecorderError::errorDescription() const
{
    switch (m_kind) {
    case Kind::engineFailed:
        return QStringLiteral("Audio-Engine konnte nicht starten: ") + m_detail;
    case Kind::noInputDevice:
        return QStringLiteral("Kein Mikrofon gefunden.");
    }
    return {};
}

AudioRecorder::AudioRecorder(const InputDevices &devices, std::unique_ptr<AudioEngine> engine, AudioFiles &files,
                             Clock &clock, QObject *parent)
    : QObject(parent), m_devices(devices), m_engine(std::move(engine)), m_files(files), m_clock(clock)
{
}

AudioRecorder::~AudioRecorder()
{
    disconnect(m_configurationObserver);
    // The tap refers to this object; once it is removed no capture call is in flight.
    m_engine->removeTap();
    closeFile();
}

QString AudioRecorder::recordingsFolder()
{
    return RecordingsFolder::path();
}

void AudioRecorder::start(bool writeToDisk)
{
    if (m_isRecording)
        return;
    m_engine->reset();
    selectInputDevice();

    const AudioFormat format = m_engine->inputFormat();
    if (!format.isUsable())
        throw AudioRecorderError::noInputDevice();

    m_filePath.reset();
    m_liveTextKept = false;
    m_liveTextFailureLogged = false;
    m_folder = writeToDisk ? openRecordingsFolder() : nullptr;
    if (m_folder) {
        const QString name = QStringLiteral("dictation-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
            + QLatin1Char('.') + AudioRecorder::recordingExtension;
        const QString path = m_folder->filePath(name);
        // Before the recording exists: a second copy must never see it without its owner.
        if (!RecordingsFolder::writeOwnerNote(*m_folder, name)) {
            DiagnosticsLog::note(category, QStringLiteral("Aufnahme nicht anlegbar: ") + RecordingsFolder::ownerNotePath(path)
                                               + QStringLiteral(" lässt sich nicht schreiben."));
            m_folder.reset();
        } else {
            // Made in the folder opened above, 0600 from the start, never through a link.
            UniqueFd fd = m_folder->create(name);
            std::unique_ptr<AudioFileWriter> file;
            try {
                if (!fd)
                    throw AudioFileError(QString::fromLocal8Bit(std::strerror(errno)));
                // The writer owns the descriptor from here, also when it throws.
                file = m_files.openForWriting(fd.release(), path, format); // its error goes to the caller unchanged
            } catch (...) {
                removeRecordingFiles(*m_folder, path);
                m_folder.reset();
                throw;
            }
            {
                std::lock_guard lock(m_fileLock);
                m_file = std::move(file);
            }
            m_filePath = path;
        }
    }
    m_activeFormat = format;

    // Reset before the tap can run, so the capture thread never sees a stale meter.
    m_smoothedLevel = 0;
    installTap(format);

    if (const Problem started = m_engine->start()) {
        m_engine->removeTap();
        closeFile();
        m_activeFormat.reset();
        throw AudioRecorderError::engineFailed(started.reason());
    }

    disconnect(m_configurationObserver);
    m_configurationObserver = connect(m_engine.get(), &AudioEngine::configurationChanged, this,
                                      &AudioRecorder::configurationChanged);

    m_startedAt = m_clock.now();
    m_startedAtMs = m_clock.monotonicMs();
    m_isRecording = true;
}

void AudioRecorder::selectInputDevice()
{
    // The engine keeps its input device from one recording to the next, so every start that does
    // not select the chosen microphone must select the system default explicitly — otherwise a
    // fallback would go on recording from the previous device.
    if (m_preferredDeviceUID) {
        const auto deviceID = AudioDevices(m_devices).deviceID(*m_preferredDeviceUID);
        if (!deviceID) {
            DiagnosticsLog::note(category, QStringLiteral("Gewähltes Mikrofon nicht verfügbar – nutze Systemvorgabe."));
        } else if (const Problem selected = m_engine->setInputDevice(*deviceID)) {
            DiagnosticsLog::note(category, QStringLiteral("Mikrofon konnte nicht gesetzt werden: ") + selected.reason()
                                               + QStringLiteral(" – nutze Systemvorgabe."));
        } else {
            return;
        }
    }
    static_cast<void>(m_engine->setInputDevice(std::nullopt)); // the default is never refused
}

void AudioRecorder::installTap(const AudioFormat &format)
{
    m_meterWanted = isSignalConnected(QMetaMethod::fromSignal(&AudioRecorder::levelMeasured));
    m_engine->installTap(tapBufferSize, format, [this, onBuffer = m_onBuffer](const AudioBuffer &buffer) {
        handleBuffer(buffer, onBuffer);
    });
}

void AudioRecorder::handleBuffer(const AudioBuffer &buffer, const AudioBufferCallback &onBuffer)
{
    if (onBuffer)
        onBuffer(buffer);
    {
        std::lock_guard lock(m_fileLock);
        if (m_file)
            m_file->write(buffer); // a failed write loses only this buffer's audio in the file
    }
    reportLevel(buffer);
}

void AudioRecorder::reportLevel(const AudioBuffer &buffer)
{
    if (!m_meterWanted)
        return;
    const auto level = AudioLevel::of(buffer);
    if (!level)
        return;
    m_smoothedLevel = AudioLevel::smoothed(m_smoothedLevel, *level);
    const qint64 now = m_clock.monotonicMs();
    if (m_lastLevelReportMs && now - *m_lastLevelReportMs <= levelReportIntervalMs)
        return;
    m_lastLevelReportMs = now;
    MainThread::post(this, [this, value = m_smoothedLevel] { emit levelMeasured(value); });
}

std::optional<QString> AudioRecorder::stop()
{
    if (m_isRecording) {
        disconnect(m_configurationObserver);
        m_engine->removeTap();
        m_engine->stop();
        closeFile();
        m_isRecording = false;
        m_startedAt.reset();
        m_activeFormat.reset();
        emit levelMeasured(0);
    }
    return m_filePath;
}

void AudioRecorder::closeFile()
{
    std::unique_ptr<AudioFileWriter> closing;
    {
        std::lock_guard lock(m_fileLock);
        closing = std::move(m_file);
    }
    // Closing completes the file on disk; done outside the lock.
    closing.reset();
}

void AudioRecorder::discardRecording()
{
    if (m_filePath && m_folder)
        removeRecordingFiles(*m_folder, *m_filePath);
    m_filePath.reset();
    m_folder.reset();
    m_liveTextKept = false;
}

QString AudioRecorder::liveTextPath(const QString &recording)
{
    const QFileInfo info(recording);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".txt");
}

void AudioRecorder::keepLiveText(const QString &text)
{
    if (!m_filePath || !m_folder)
        return;
    // An empty text says less than the one kept: it never replaces it.
    if (text.trimmed().isEmpty() && m_liveTextKept)
        return;
    // Written whole and renamed into place only when every byte reached the file, so a kill or a
    // full disk in the middle leaves the previous text. Not synced to disk: this runs on the main
    // thread for every partial result.
    if (const Problem problem = m_folder->replace(fileName(liveTextPath(*m_filePath)), text.toUtf8())) {
        if (!m_liveTextFailureLogged)
            DiagnosticsLog::note(category, QStringLiteral("Live-Text nicht gesichert: ") + problem.reason());
        m_liveTextFailureLogged = true;
        return;
    }
    m_liveTextKept = true;
}

std::optional<QString> AudioRecorder::detachRecording()
{
    m_folder.reset();
    m_liveTextKept = false;
    return std::exchange(m_filePath, std::nullopt);
}

double AudioRecorder::duration() const
{
    if (!m_startedAt)
        return 0;
    return double(m_clock.monotonicMs() - m_startedAtMs) / 1000.0;
}

void AudioRecorder::configurationChanged()
{
    if (!m_isRecording || !m_activeFormat)
        return;
    const AudioFormat format = m_engine->inputFormat();
    const auto fallback = AudioDevices(m_devices).systemDefaultInput();
    const QString deviceName = fallback ? fallback->name : QStringLiteral("unbekanntes Gerät");

    if (!format.isUsable()) {
        report({ConfigurationChange::Kind::failed, QStringLiteral("Kein Eingang mehr verfügbar.")});
        return;
    }
    if (format.sampleRate == m_activeFormat->sampleRate && format.channelCount == m_activeFormat->channelCount) {
        m_engine->removeTap();
        installTap(format);
        if (const Problem started = m_engine->start())
            report({ConfigurationChange::Kind::failed, started.reason()});
        else
            report({ConfigurationChange::Kind::resumed, deviceName});
        return;
    }
    // Another rate or channel count would not fit the open file or the recognizer: the owner ends
    // the dictation.
    report({ConfigurationChange::Kind::formatChanged, deviceName});
}

void AudioRecorder::report(ConfigurationChange change)
{
    emit configurationChangeReported(change);
}
