#pragma once

#include "platform/core/Published.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AudioEngine;
class InputDevices;

// The live level bar of the audio settings: its own engine, no file, no recognizer. Its published
// properties change only on the main thread, after changed fired.
class InputLevelMonitor final : public QObject {
    Q_OBJECT
public:
    InputLevelMonitor(const InputDevices &devices, std::unique_ptr<AudioEngine> engine, QObject *parent = nullptr);
    ~InputLevelMonitor() override;

    // (Re)starts monitoring the device with that UID; none, or a UID that is not attached,
    // monitors the system default input.
    void start(const std::optional<QString> &deviceUID);
    void stop();

    ChangeSignal changed;
    Published<float> level{0.0f, &changed};
    Published<bool> isRunning{false, &changed};
    // A German reason why monitoring could not start.
    Published<std::optional<QString>> failure{std::nullopt, &changed};

private:
    void levelArrived(float raw);

    const InputDevices &m_devices;
    std::unique_ptr<AudioEngine> m_engine;
    float m_smoothed = 0; // main thread only
};
