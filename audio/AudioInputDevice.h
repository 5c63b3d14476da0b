#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>

// An input device: its persistent UID (also its identity and the value of the setting
// inputDeviceUID), its display name and its numeric id, valid only while it is attached.
struct AudioInputDevice {
    QString uid;
    QString name;
    std::uint32_t deviceID = 0;

    const QString &id() const { return uid; }
    bool operator==(const AudioInputDevice &) const = default;
};

inline size_t qHash(const AudioInputDevice &device, size_t seed = 0)
{
    return qHashMulti(seed, device.uid, device.name, device.deviceID);
}

template <>
struct std::hash<AudioInputDevice> {
    size_t operator()(const AudioInputDevice &device) const noexcept { return qHash(device); }
};
