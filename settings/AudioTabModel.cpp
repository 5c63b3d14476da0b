#include "settings/AudioTabModel.h"

#include <algorithm>

const QString AudioTabModel::microphoneFooter = QStringLiteral(
    "„Systemvorgabe folgen“ ist für die meisten richtig: Es wechselt mit, wenn ein Headset verbunden wird. "
    "Ein fest gewähltes Gerät wird verwendet, sobald es da ist – fehlt es, greift wieder die Systemvorgabe.");

const QString AudioTabModel::soundsFooter =
    QStringLiteral("Der Schlusston meldet auch, wenn ein Diktat nicht eingefügt werden konnte.");

const QString AudioTabModel::lengthFooter = QStringLiteral(
    "Notbremse gegen den vergessenen Tastendruck. Wird die Grenze erreicht, endet das Diktat wie beim Loslassen – "
    "das Gesprochene bis dahin wird ganz normal verarbeitet, nichts geht verloren. Ab fünf Minuten weist das "
    "Overlay ohnehin darauf hin.");

QList<PickerOption<std::optional<QString>>> AudioTabModel::microphoneOptions(
    const std::optional<AudioInputDevice> &systemDefault, const QList<AudioInputDevice> &devices)
{
    QList<PickerOption<std::optional<QString>>> options;
    const QString defaultName = systemDefault ? systemDefault->name : QStringLiteral("unbekannt");
    options.push_back({QStringLiteral("Systemvorgabe folgen (") + defaultName + QStringLiteral(")"), std::nullopt});
    for (const AudioInputDevice &device : devices)
        options.push_back({device.name, device.uid});
    return options;
}

QList<PickerOption<qint64>> AudioTabModel::lengthOptions()
{
    return {{QStringLiteral("Keine Grenze"), 0},
            {QStringLiteral("5 Minuten"), 5},
            {QStringLiteral("15 Minuten"), 15},
            {QStringLiteral("30 Minuten"), 30},
            {QStringLiteral("60 Minuten"), 60}};
}

double AudioTabModel::meterFill(float level)
{
    return std::max(double(std::clamp(level, 0.0f, 1.0f)) * meterWidth, meterMinimumFill);
}

AudioTabModel::ProbeStatus AudioTabModel::probeStatus(bool isRunning, const std::optional<QString> &failure)
{
    if (failure)
        return {*failure, true};
    return {isRunning ? QStringLiteral("hört mit") : QStringLiteral("aus"), false};
}
