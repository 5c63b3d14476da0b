#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// One device as the sound system lists it, before any filtering: a field the backend could not
// read is none, and output-only devices have no input channels.
struct PlatformAudioDevice {
    // Numeric id of the device, valid while it stays attached; never 0.
    std::uint32_t deviceID = 0;
    std::uint32_t inputChannels = 0;
    std::optional<QString> uid;
    std::optional<QString> name;

    bool operator==(const PlatformAudioDevice &) const = default;
};

// The platform's audio device list. Nothing is cached: every call asks the sound system afresh.
class InputDevices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~InputDevices() override = default;

    virtual bool isAvailable() const = 0;
    // Every device in the sound system's own order.
    virtual QList<PlatformAudioDevice> devices() const = 0;
    // The device id of the system's current default input; none when there is none.
    virtual std::optional<std::uint32_t> defaultInputID() const = 0;

signals:
    // A device was plugged in or removed, or the default changed. On the main thread.
    void devicesChanged();
};
