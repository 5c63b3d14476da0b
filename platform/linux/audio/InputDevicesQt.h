#pragma once

#include "platform/services/InputDevices.h"

#include <memory>

class QMediaDevices;

// The sound server's inputs through Qt Multimedia (PulseAudio on this platform). Qt lists input
// sources only, never the monitors of outputs.
class InputDevicesQt final : public InputDevices {
    Q_OBJECT
public:
    explicit InputDevicesQt(QObject *parent = nullptr);
    ~InputDevicesQt() override;

    bool isAvailable() const override;
    QList<PlatformAudioDevice> devices() const override;
    std::optional<std::uint32_t> defaultInputID() const override;

private:
    std::unique_ptr<QMediaDevices> m_mediaDevices;
};
