#include "platform/fakes/FakeInputDevices.h"

QList<PlatformAudioDevice> FakeInputDevices::devices() const
{
    ++m_queries;
    return m_devices;
}

std::optional<std::uint32_t> FakeInputDevices::defaultInputID() const
{
    return m_default;
}

PlatformAudioDevice FakeInputDevices::input(std::uint32_t deviceID, const QString &uid, const QString &name,
                                            std::uint32_t channels)
{
    return {deviceID, channels, uid, name};
}

void FakeInputDevices::setDevices(QList<PlatformAudioDevice> devices)
{
    m_devices = std::move(devices);
}

void FakeInputDevices::add(const PlatformAudioDevice &device)
{
    m_devices.append(device);
}

void FakeInputDevices::remove(std::uint32_t deviceID)
{
    m_devices.removeIf([deviceID](const PlatformAudioDevice &d) { return d.deviceID == deviceID; });
    if (m_default == deviceID)
        m_default.reset();
}

void FakeInputDevices::setDefaultInputID(std::optional<std::uint32_t> deviceID)
{
    m_default = deviceID;
}

void FakeInputDevices::announceChange()
{
    emit devicesChanged();
}
