#pragma once

#include "audio/AudioInputDevice.h"

#include <QList>

#include <optional>

class InputDevices;

// The machine's audio inputs, asked afresh on every call. Keeps no state beyond the platform
// service it reads; usable from any thread the service allows (the callers use the main thread).
class AudioDevices {
public:
    explicit AudioDevices(const InputDevices &platform) : m_platform(platform) {}

    // Every device with at least one input channel whose UID and name can be read, sorted by
    // name, case-insensitively in the user's locale; equal names keep the platform's order.
    QList<AudioInputDevice> inputs() const;
    // The entry of inputs() that is the system's current default input.
    std::optional<AudioInputDevice> systemDefaultInput() const;
    // The numeric id of the attached input with exactly that UID.
    std::optional<std::uint32_t> deviceID(const QString &uid) const;

private:
    const InputDevices &m_platform;
};
