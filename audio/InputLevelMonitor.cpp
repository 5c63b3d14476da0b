#include "audio/InputLevelMonitor.h"

#include "audio/AudioDevices.h"
#include "audio/AudioLevel.h"
#include "platform/core/MainThread.h"
#include "platform/services/AudioEngine.h"

namespace {
constexpr std::uint32_t tapBufferSize = 2048;
}

InputLevelMonitor::InputLevelMonitor(const InputDevices &devices, std::unique_ptr<AudioEngine> engine, QObject *parent)
    : QObject(parent), m_devices(devices), m_engine(std::move(engine))
{
}

InputLevelMonitor::~InputLevelMonitor()
{
    m_engine->removeTap();
    m_engine->stop();
}

void InputLevelMonitor::start(const std::optional<QString> &deviceUID)
{
    stop();
    failure = std::nullopt;
    m_engine->reset();

    // The engine keeps its device between starts: without a device found for this start, go
    // back to the system default rather than stay on the one an earlier start selected.
    std::optional<std::uint32_t> deviceID;
    if (deviceUID)
        deviceID = AudioDevices(m_devices).deviceID(*deviceUID);
    if (!deviceID || m_engine->setInputDevice(deviceID))
        static_cast<void>(m_engine->setInputDevice(std::nullopt)); // the default is never refused

    const AudioFormat format = m_engine->inputFormat();
    if (!format.isUsable()) {
        failure = QStringLiteral("Kein Eingang verfügbar.");
        return;
    }
    m_engine->installTap(tapBufferSize, format, [this](const AudioBuffer &buffer) {
        if (const auto raw = AudioLevel::of(buffer))
            MainThread::post(this, [this, value = *raw] { levelArrived(value); });
    });
    if (const Problem started = m_engine->start()) {
        m_engine->removeTap();
        failure = started.reason();
        return;
    }
    isRunning = true;
}

void InputLevelMonitor::stop()
{
    if (!isRunning() && !m_engine->isRunning())
        return;
    m_engine->removeTap();
    m_engine->stop();
    isRunning = false;
    m_smoothed = 0;
    level = 0.0f;
}

void InputLevelMonitor::levelArrived(float raw)
{
    m_smoothed = AudioLevel::smoothed(m_smoothed, raw);
    level = m_smoothed;
}
