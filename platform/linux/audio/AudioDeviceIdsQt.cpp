#include "platform/linux/audio/AudioDeviceIdsQt.h"

#include <QHash>
#include <QMediaDevices>

#include <mutex>

namespace AudioDeviceIdsQt {

std::uint32_t idFor(const QByteArray &deviceName)
{
    static std::mutex mutex;
    static QHash<QByteArray, std::uint32_t> ids;
    std::lock_guard lock(mutex);
    auto it = ids.constFind(deviceName);
    if (it != ids.constEnd())
        return *it;
    // Numbering starts at 1: 0 means "unknown device" to the callers.
    const std::uint32_t id = std::uint32_t(ids.size()) + 1;
    ids.insert(deviceName, id);
    return id;
}

std::optional<QAudioDevice> inputFor(std::uint32_t deviceID)
{
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (idFor(device.id()) == deviceID)
            return device;
    }
    return std::nullopt;
}

QAudioDevice systemDefaultInput()
{
    const auto inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice &device : inputs) {
        if (device.isDefault())
            return device;
    }
    // Qt 6.4 on PulseAudio marks no input as default; its own default is the first listed.
    return QMediaDevices::defaultAudioInput();
}

} // namespace AudioDeviceIdsQt
