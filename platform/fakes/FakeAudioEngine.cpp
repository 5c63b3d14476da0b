#include "platform/fakes/FakeAudioEngine.h"

#include "platform/fakes/FakeInputDevices.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QString deviceText(std::optional<std::uint32_t> deviceID)
{
    return deviceID ? QString::number(*deviceID) : QStringLiteral("default");
}

} // namespace

FakeAudioEngine::FakeAudioEngine(const FakeInputDevices &devices, QObject *parent)
    : AudioEngine(parent), m_devices(devices)
{
}

void FakeAudioEngine::reset()
{
    m_transcript.append(QStringLiteral("reset"));
}

Problem FakeAudioEngine::setInputDevice(std::optional<std::uint32_t> deviceID)
{
    m_transcript.append(QStringLiteral("setInputDevice(%1)").arg(deviceText(deviceID)));
    if (auto failure = std::exchange(m_selectFailure, std::nullopt))
        return Problem::because(*failure);
    if (deviceID) {
        const auto devices = m_devices.devices();
        const bool attached = std::any_of(devices.begin(), devices.end(),
                                          [&](const PlatformAudioDevice &d) { return d.deviceID == *deviceID; });
        if (!attached)
            return Problem::because(QStringLiteral("Das Gerät ist nicht angeschlossen."));
    }
    m_selected = deviceID;
    return Problem::none();
}

std::optional<std::uint32_t> FakeAudioEngine::currentDevice() const
{
    const auto devices = m_devices.devices();
    const auto attached = [&](std::uint32_t id) {
        return std::any_of(devices.begin(), devices.end(),
                           [&](const PlatformAudioDevice &d) { return d.deviceID == id && d.inputChannels > 0; });
    };
    if (m_selected && attached(*m_selected))
        return m_selected;
    if (const auto fallback = m_devices.defaultInputID(); fallback && attached(*fallback))
        return fallback;
    return std::nullopt;
}

AudioFormat FakeAudioEngine::inputFormat() const
{
    const auto device = currentDevice();
    if (!device)
        return {};
    return m_formats.value(*device, defaultFormat);
}

void FakeAudioEngine::installTap(std::uint32_t bufferSize, AudioFormat format, AudioBufferCallback block)
{
    m_transcript.append(QStringLiteral("installTap(%1, %2)").arg(bufferSize).arg(format.description()));
    m_tap = std::move(block);
    m_tapFormat = format;
    m_bufferSize = bufferSize;
}

void FakeAudioEngine::removeTap()
{
    m_transcript.append(QStringLiteral("removeTap"));
    m_tap = nullptr;
}

Problem FakeAudioEngine::start()
{
    const auto device = currentDevice();
    m_transcript.append(QStringLiteral("start(%1)").arg(device ? QString::number(*device) : QStringLiteral("none")));
    if (auto failure = std::exchange(m_startFailure, std::nullopt))
        return Problem::because(*failure);
    if (!device)
        return Problem::because(QStringLiteral("Kein Eingabegerät vorhanden."));
    m_capturing = device;
    m_running = true;
    return Problem::none();
}

void FakeAudioEngine::stop()
{
    m_transcript.append(QStringLiteral("stop"));
    m_running = false;
}

bool FakeAudioEngine::deliver(const AudioBuffer &buffer)
{
    if (!m_running || !m_tap)
        return false;
    m_tap(buffer);
    return true;
}

int FakeAudioEngine::feed(std::span<const float> samples)
{
    const std::uint32_t channels = std::max<std::uint32_t>(m_tapFormat.channelCount, 1);
    const std::size_t step = std::size_t(std::max<std::uint32_t>(m_bufferSize, 1)) * channels;
    int delivered = 0;
    for (std::size_t offset = 0; offset < samples.size(); offset += step) {
        const std::size_t count = std::min(step, samples.size() - offset);
        if (deliver(AudioBuffer(samples.data() + offset, std::uint32_t(count / channels), m_tapFormat)))
            ++delivered;
    }
    return delivered;
}

void FakeAudioEngine::announceConfigurationChange(bool inputStopped)
{
    if (inputStopped)
        m_running = false;
    emit configurationChanged();
}

std::vector<float> FakeAudioEngine::sine(double frequency, float amplitude, std::uint32_t frames, AudioFormat format)
{
    std::vector<float> out;
    out.reserve(std::size_t(frames) * format.channelCount);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float value = amplitude * float(std::sin(2 * std::numbers::pi * frequency * i / format.sampleRate));
        out.insert(out.end(), format.channelCount, value);
    }
    return out;
}

std::vector<float> FakeAudioEngine::square(float amplitude, std::uint32_t frames, AudioFormat format)
{
    std::vector<float> out;
    out.reserve(std::size_t(frames) * format.channelCount);
    for (std::uint32_t i = 0; i < frames; ++i)
        out.insert(out.end(), format.channelCount, (i / 8) % 2 ? -amplitude : amplitude);
    return out;
}

std::vector<float> FakeAudioEngine::constant(float value, std::uint32_t frames, AudioFormat format)
{
    return std::vector<float>(std::size_t(frames) * format.channelCount, value);
}

std::vector<float> FakeAudioEngine::readRaw16(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<float> out(std::size_t(bytes.size()) / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i) / 32768.0f;
    return out;
}
