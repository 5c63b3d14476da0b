#pragma once

#include "platform/core/MainThread.h"
#include "platform/services/AudioEngine.h"

#include <QByteArray>
#include <QThread>

#include <memory>

class QMediaDevices;
class CaptureWorker;

// The audio engine on Qt Multimedia: a QAudioSource that lives on a capture thread of its own,
// whose data is converted to float32 there and handed to the tap.
class AudioEngineQt final : public AudioEngine {
    Q_OBJECT
public:
    explicit AudioEngineQt(QObject *parent = nullptr);
    ~AudioEngineQt() override;

    bool isAvailable() const override;
    void reset() override;
    Problem setInputDevice(std::optional<std::uint32_t> deviceID) override;
    std::optional<std::uint32_t> inputDevice() const override { return m_selected; }
    AudioFormat inputFormat() const override;
    void installTap(std::uint32_t bufferSize, AudioFormat format, AudioBufferCallback block) override;
    void removeTap() override;
    Problem start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }

private:
    // What the device watch compares: the attached inputs and the default among them.
    struct DeviceSnapshot {
        QList<QByteArray> inputs;
        QByteArray defaultInput;
        bool operator==(const DeviceSnapshot &) const = default;
    };
    static DeviceSnapshot currentDevices();
    void checkDevices();
    void closeInput();
    void inputFailed();

    std::unique_ptr<QMediaDevices> m_mediaDevices;
    std::optional<std::uint32_t> m_selected;
    QThread m_thread;
    std::unique_ptr<CaptureWorker> m_worker;
    QByteArray m_openDevice;
    bool m_running = false;
    DeviceSnapshot m_knownDevices;
    RepeatingTimer m_deviceWatch;
};
