#include "platform/linux/audio/AudioEngineQt.h"

#include "platform/core/MainThread.h"
#include "platform/linux/audio/AudioDeviceIdsQt.h"

#include <QAudioSource>
#include <QMediaDevices>
#include <QPointer>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Qt 6.4 keeps its device list current but does not reliably announce changes, and a record
// stream whose source goes away just falls silent; so a running engine looks for itself.
constexpr std::chrono::milliseconds deviceWatchInterval{500};

QAudioDevice currentInput(std::optional<std::uint32_t> selected)
{
    if (selected) {
        if (auto device = AudioDeviceIdsQt::inputFor(*selected))
            return *device;
    }
    return AudioDeviceIdsQt::systemDefaultInput();
}

} // namespace

// Everything here runs on the capture thread. The scratch buffers are sized when the tap is
// installed, so delivering a buffer never allocates.
class CaptureWorker final : public QObject {
public:
    std::function<void()> onFailure;

    void setTap(std::uint32_t bufferSize, AudioFormat format, AudioBufferCallback block)
    {
        m_tap = std::move(block);
        m_tapFormat = format;
        m_bufferSize = std::max<std::uint32_t>(bufferSize, 1);
        resizeScratch();
    }

    void clearTap() { m_tap = nullptr; }

    void resetState() { m_pendingBytes = 0; }

    Problem open(const QAudioDevice &device)
    {
        close();
        QAudioFormat format;
        const AudioFormat wanted = m_tapFormat.isUsable()
            ? m_tapFormat
            : AudioFormat{double(device.preferredFormat().sampleRate()), std::uint32_t(device.preferredFormat().channelCount())};
        format.setSampleRate(int(std::lround(wanted.sampleRate)));
        format.setChannelCount(int(wanted.channelCount));
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            format.setSampleFormat(QAudioFormat::Int16);
        m_format = format;
        m_bufferFormat = {double(format.sampleRate()), std::uint32_t(format.channelCount())};
        resizeScratch();

        m_source = std::make_unique<QAudioSource>(device, format);
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError) {
            close();
            return Problem::because(QStringLiteral("Das Eingabegerät „%1“ ließ sich nicht öffnen.")
                                               .arg(device.description()));
        }
        connect(m_io, &QIODevice::readyRead, this, [this] { drain(); });
        connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError && onFailure)
                onFailure();
        });
        return Problem::none();
    }

    void close()
    {
        if (m_source) {
            m_source->disconnect(this);
            if (m_io)
                m_io->disconnect(this);
            m_source->stop();
            m_source.reset();
        }
        m_io = nullptr;
        m_pendingBytes = 0;
    }

private:
    void resizeScratch()
    {
        const std::size_t channels = std::max<std::uint32_t>(
            std::max(m_bufferFormat.channelCount, m_tapFormat.channelCount), 1);
        m_floats.resize(std::size_t(m_bufferSize) * channels);
        m_bytes.resize(std::size_t(m_bufferSize) * channels * sizeof(float));
    }

    void drain()
    {
        if (!m_io)
            return;
        const std::size_t bytesPerSample = m_format.sampleFormat() == QAudioFormat::Float ? 4 : 2;
        const std::size_t frameBytes = bytesPerSample * m_bufferFormat.channelCount;
        if (frameBytes == 0)
            return;
        const std::size_t capacity = (m_bytes.size() / frameBytes) * frameBytes;
        for (;;) {
            const qint64 got = m_io->read(m_bytes.data() + m_pendingBytes, qint64(capacity - m_pendingBytes));
            if (got <= 0)
                break;
            const std::size_t total = m_pendingBytes + std::size_t(got);
            const std::size_t frames = total / frameBytes;
            const std::size_t samples = frames * m_bufferFormat.channelCount;
            if (bytesPerSample == 4) {
                std::memcpy(m_floats.data(), m_bytes.data(), samples * sizeof(float));
            } else {
                for (std::size_t i = 0; i < samples; ++i) {
                    qint16 value;
                    std::memcpy(&value, m_bytes.data() + 2 * i, 2);
                    m_floats[i] = value / 32768.0f;
                }
            }
            if (m_tap && frames > 0)
                m_tap(AudioBuffer(m_floats.data(), std::uint32_t(frames), m_bufferFormat));
            // A read may end inside a frame; keep those bytes for the next one.
            m_pendingBytes = total - frames * frameBytes;
            if (m_pendingBytes)
                std::memmove(m_bytes.data(), m_bytes.data() + frames * frameBytes, m_pendingBytes);
        }
    }

    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
    QAudioFormat m_format;
    AudioFormat m_bufferFormat;
    AudioBufferCallback m_tap;
    AudioFormat m_tapFormat;
    std::uint32_t m_bufferSize = 2048;
    std::vector<char> m_bytes;
    std::vector<float> m_floats;
    std::size_t m_pendingBytes = 0;
};

AudioEngineQt::AudioEngineQt(QObject *parent)
    : AudioEngine(parent), m_mediaDevices(std::make_unique<QMediaDevices>()),
      m_worker(std::make_unique<CaptureWorker>())
{
    m_thread.setObjectName(QStringLiteral("audio-capture"));
    m_worker->moveToThread(&m_thread);
    QPointer<AudioEngineQt> self(this);
    m_worker->onFailure = [self] {
        MainThread::post([self] {
            if (self)
                self->inputFailed();
        });
    };
    m_thread.start(QThread::TimeCriticalPriority);
    connect(m_mediaDevices.get(), &QMediaDevices::audioInputsChanged, this, &AudioEngineQt::checkDevices);
}

AudioEngineQt::~AudioEngineQt()
{
    stop();
    m_thread.quit();
    m_thread.wait();
}

bool AudioEngineQt::isAvailable() const
{
    return !QMediaDevices::audioInputs().isEmpty();
}

void AudioEngineQt::reset()
{
    QMetaObject::invokeMethod(m_worker.get(), [w = m_worker.get()] { w->resetState(); }, Qt::BlockingQueuedConnection);
}

Problem AudioEngineQt::setInputDevice(std::optional<std::uint32_t> deviceID)
{
    if (deviceID && !AudioDeviceIdsQt::inputFor(*deviceID))
        return Problem::because(QStringLiteral("Das Gerät ist nicht angeschlossen."));
    m_selected = deviceID;
    return Problem::none();
}

AudioFormat AudioEngineQt::inputFormat() const
{
    const QAudioDevice device = currentInput(m_selected);
    if (device.isNull())
        return {};
    const QAudioFormat preferred = device.preferredFormat();
    if (preferred.sampleRate() <= 0 || preferred.channelCount() <= 0)
        return {};
    return {double(preferred.sampleRate()), std::uint32_t(preferred.channelCount())};
}

void AudioEngineQt::installTap(std::uint32_t bufferSize, AudioFormat format, AudioBufferCallback block)
{
    QMetaObject::invokeMethod(
        m_worker.get(),
        [w = m_worker.get(), bufferSize, format, block = std::move(block)]() mutable {
            w->setTap(bufferSize, format, std::move(block));
        },
        Qt::BlockingQueuedConnection);
}

void AudioEngineQt::removeTap()
{
    QMetaObject::invokeMethod(m_worker.get(), [w = m_worker.get()] { w->clearTap(); }, Qt::BlockingQueuedConnection);
}

Problem AudioEngineQt::start()
{
    const QAudioDevice device = currentInput(m_selected);
    if (device.isNull())
        return Problem::because(QStringLiteral("Kein Eingabegerät vorhanden."));
    if (m_running && device.id() == m_openDevice)
        return Problem::none();
    Problem result;
    QMetaObject::invokeMethod(
        m_worker.get(), [w = m_worker.get(), &device, &result] { result = w->open(device); },
        Qt::BlockingQueuedConnection);
    m_running = result.isNone();
    m_openDevice = result.isNone() ? device.id() : QByteArray();
    if (m_running) {
        m_knownDevices = currentDevices();
        m_deviceWatch.start(deviceWatchInterval, [this] { checkDevices(); });
    } else {
        m_deviceWatch.stop();
    }
    return result;
}

void AudioEngineQt::stop()
{
    m_deviceWatch.stop();
    closeInput();
}

void AudioEngineQt::closeInput()
{
    QMetaObject::invokeMethod(m_worker.get(), [w = m_worker.get()] { w->close(); }, Qt::BlockingQueuedConnection);
    m_running = false;
    m_openDevice.clear();
}

AudioEngineQt::DeviceSnapshot AudioEngineQt::currentDevices()
{
    DeviceSnapshot snapshot;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        snapshot.inputs.append(device.id());
    snapshot.defaultInput = AudioDeviceIdsQt::systemDefaultInput().id();
    return snapshot;
}

void AudioEngineQt::checkDevices()
{
    if (!m_running)
        return;
    const DeviceSnapshot now = currentDevices();
    if (now == m_knownDevices)
        return;
    m_knownDevices = now;
    // The input we record from is gone: the engine has stopped, as the platform's would.
    if (!now.inputs.contains(m_openDevice))
        stop();
    emit configurationChanged();
}

void AudioEngineQt::inputFailed()
{
    if (!m_running)
        return;
    stop();
    emit configurationChanged();
}
