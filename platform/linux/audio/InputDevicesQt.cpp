#include "platform/linux/audio/InputDevicesQt.h"

#include "platform/linux/audio/AudioDeviceIdsQt.h"

#include <QMediaDevices>

InputDevicesQt::InputDevicesQt(QObject *parent)
    : InputDevices(parent), m_mediaDevices(std::make_unique<QMediaDevices>())
{
    connect(m_mediaDevices.get(), &QMediaDevices::audioInputsChanged, this, &InputDevices::devicesChanged);
}

InputDevicesQt::~InputDevicesQt() = default;

bool InputDevicesQt::isAvailable() const
{
    return !QMediaDevices::audioInputs().isEmpty();
}

QList<PlatformAudioDevice> InputDevicesQt::devices() const
{
    QList<PlatformAudioDevice> out;
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        PlatformAudioDevice entry;
        entry.deviceID = AudioDeviceIdsQt::idFor(device.id());
        entry.inputChannels = std::uint32_t(std::max(device.maximumChannelCount(), 0));
        if (!device.id().isEmpty())
            entry.uid = QString::fromUtf8(device.id());
        if (!device.description().isEmpty())
            entry.name = device.description();
        out.append(entry);
    }
    return out;
}

std::optional<std::uint32_t> InputDevicesQt::defaultInputID() const
{
    const QAudioDevice device = AudioDeviceIdsQt::systemDefaultInput();
    if (device.isNull())
        return std::nullopt;
    return AudioDeviceIdsQt::idFor(device.id());
}
