#pragma once

#include "audio/AudioInputDevice.h"
#include "settings/PickerOption.h"

#include <QString>

#include <optional>

// What the Audio tab offers: the microphone rows, the length limits and the probe's meter and
// status text.
struct AudioTabModel {
    static constexpr double meterWidth = 140;
    static constexpr double meterHeight = 6;
    static constexpr double meterMinimumFill = 3;
    // The meter follows each level over this time.
    static constexpr int meterAnimationMs = 60;

    // First the system default (no device; its current name, or "unbekannt"), then one row per
    // device, tagged with its UID.
    static QList<PickerOption<std::optional<QString>>> microphoneOptions(const std::optional<AudioInputDevice> &systemDefault,
                                                                          const QList<AudioInputDevice> &devices);
    // Minutes; 0 is no limit.
    static QList<PickerOption<qint64>> lengthOptions();

    static double meterFill(float level);
    struct ProbeStatus {
        QString text;
        bool isWarning = false;
        bool operator==(const ProbeStatus &) const = default;
    };
    static ProbeStatus probeStatus(bool isRunning, const std::optional<QString> &failure);

    static const QString microphoneFooter;
    static const QString soundsFooter;
    static const QString lengthFooter;
};
