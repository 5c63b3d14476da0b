#pragma once

#include <QAudioDevice>
#include <QByteArray>

#include <cstdint>
#include <optional>

// The numeric device ids of the Qt Multimedia backends. Qt names devices by a byte string; the
// rest of the program wants a small number valid while the device is attached, so every string
// gets the next number the first time it is seen and keeps it for the life of the process.
namespace AudioDeviceIdsQt {

std::uint32_t idFor(const QByteArray &deviceName);
// The attached input with that number.
std::optional<QAudioDevice> inputFor(std::uint32_t deviceID);
// The system's default input, or a null device when there is no input.
QAudioDevice systemDefaultInput();

} // namespace AudioDeviceIdsQt
