#include "audio/AudioDevices.h"

#include "platform/services/InputDevices.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

QList<AudioInputDevice> AudioDevices::inputs() const
{
    QList<AudioInputDevice> out;
    for (const PlatformAudioDevice &device : m_platform.devices()) {
        // Output-only devices, and devices whose UID or name fails to read, are left out.
        if (device.inputChannels == 0 || !device.uid || !device.name)
            continue;
        out.append({*device.uid, *device.name, device.deviceID});
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&collator](const AudioInputDevice &a, const AudioInputDevice &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return out;
}

std::optional<AudioInputDevice> AudioDevices::systemDefaultInput() const
{
    const auto id = m_platform.defaultInputID();
    if (!id || *id == 0)
        return std::nullopt;
    for (const AudioInputDevice &device : inputs()) {
        if (device.deviceID == *id)
            return device;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> AudioDevices::deviceID(const QString &uid) const
{
    for (const AudioInputDevice &device : inputs()) {
        if (device.uid == uid)
            return device.deviceID;
    }
    return std::nullopt;
}
