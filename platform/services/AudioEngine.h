#pragma once

#include "platform/core/AudioBuffer.h"
#include "platform/core/Error.h"
#include "platform/core/Problem.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

// The capture side of the sound system, shaped like an audio engine with one input and one tap:
// choose the input device, read its format, install a tap that receives float PCM buffers on the
// capture thread, start and stop.
//
// All members are called on the main thread. The tap block runs on the capture thread only while
// the engine runs; removeTap(), stop() and destruction return only once no tap call is in flight,
// so whatever the block refers to may be released afterwards.
class AudioEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioEngine() override = default;

    virtual bool isAvailable() const = 0;

    // Fresh processing state (partly filled buffers dropped). Keeps the device choice and the tap.
    virtual void reset() = 0;

    // Selects the input device by its numeric id (see InputDevices); none follows the system
    // default input. A device that is not attached fails with a German message.
    virtual Problem setInputDevice(std::optional<std::uint32_t> deviceID) = 0;
    // The device chosen with setInputDevice; none while following the system default.
    virtual std::optional<std::uint32_t> inputDevice() const = 0;

    // The format the input delivers now: the chosen device's while it is attached, else the system
    // default's. Not usable (rate 0 or no channel) when there is no input at all.
    virtual AudioFormat inputFormat() const = 0;

    // At most one tap; installing replaces the earlier one. Buffers hold at most bufferSize frames
    // in the given format.
    virtual void installTap(std::uint32_t bufferSize, AudioFormat format, AudioBufferCallback block) = 0;
    virtual void removeTap() = 0;

    // Opens the input and starts delivering; a failure carries the platform's German description.
    // Starting a running engine opens the input again only when the device behind it has changed.
    virtual Problem start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    // The audio configuration changed: a device appeared or went away, the default moved, or the
    // running input failed (the engine has then stopped). On the main thread.
    void configurationChanged();
};
