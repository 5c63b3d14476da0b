#pragma once

#include "audio/AudioDevices.h"
#include "platform/core/Published.h"

#include <QWidget>

#include <memory>
#include <vector>

class AppSettings;
class AudioEngine;
class InputLevelMonitor;
class InputDevices;
class LevelMeter;
class QComboBox;
class QLabel;

// The "Aufnahme" section: the microphone with a live level probe, the overlay's meter, the two
// sounds and the length limit. The probe has an engine of its own and listens only while the
// tab is on screen; it never touches what a dictation records.
class AudioSettingsTab final : public QWidget {
    Q_OBJECT
public:
    AudioSettingsTab(AppSettings &settings, const InputDevices &devices, std::unique_ptr<AudioEngine> probeEngine,
                     QWidget *parent = nullptr);
    ~AudioSettingsTab() override;

    InputLevelMonitor &monitor() const { return *m_monitor; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Reads the device list and the system default afresh and shows the stored choice in it.
    void refreshDevices();
    void selectStoredDevice();

    AppSettings &m_settings;
    AudioDevices m_devices;
    std::unique_ptr<InputLevelMonitor> m_monitor;
    QComboBox *m_microphone;
    LevelMeter *m_meter;
    QLabel *m_probeStatus;
    QList<AudioInputDevice> m_inputs;
    bool m_onScreen = false;
    std::vector<Subscription> m_bindings;
};
