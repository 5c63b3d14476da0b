#pragma once

#include "platform/services/InputDevices.h"

#include <QStringList>

// Test double: a device list the test edits. Counts how often it was asked, so tests can tell
// that nothing is cached.
class FakeInputDevices final : public InputDevices {
    Q_OBJECT
public:
    using InputDevices::InputDevices;

    bool isAvailable() const override { return true; }
    QList<PlatformAudioDevice> devices() const override;
    std::optional<std::uint32_t> defaultInputID() const override;

    // A plain input device with one channel, readable UID and name.
    static PlatformAudioDevice input(std::uint32_t deviceID, const QString &uid, const QString &name,
                                     std::uint32_t channels = 1);

    void setDevices(QList<PlatformAudioDevice> devices);
    void add(const PlatformAudioDevice &device);
    // Removes the device with that id (unplugged); the default moves to none when it was that one.
    void remove(std::uint32_t deviceID);
    void setDefaultInputID(std::optional<std::uint32_t> deviceID);
    // Emits devicesChanged, as the sound system would after a change.
    void announceChange();

    int queries() const { return m_queries; }

private:
    QList<PlatformAudioDevice> m_devices;
    std::optional<std::uint32_t> m_default;
    mutable int m_queries = 0;
};
