#include "settings/AudioSettingsTab.h"

#include "app/AppSettings.h"
#include "audio/InputLevelMonitor.h"
#include "platform/services/AudioEngine.h"
#include "platform/services/InputDevices.h"
#include "settings/AudioTabModel.h"
#include "settings/FormPage.h"
#include "settings/LevelMeter.h"
#include "settings/SettingsBinding.h"
#include "shell/style/FormSection.h"
#include "shell/style/Look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kProbeSpacing = 10;
} // namespace

AudioSettingsTab::AudioSettingsTab(AppSettings &settings, const InputDevices &devices,
                                   std::unique_ptr<AudioEngine> probeEngine, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_devices(devices),
      m_monitor(std::make_unique<InputLevelMonitor>(devices, std::move(probeEngine)))
{
    QVBoxLayout *layout = FormPage::makeLayout(this);

    FormSection *microphone = FormPage::addSection(layout, QStringLiteral("Mikrofon"), AudioTabModel::microphoneFooter);
    m_microphone = new QComboBox;
    m_microphone->setObjectName(QStringLiteral("inputDevice"));
    microphone->addRow(QStringLiteral("Mikrofon"), m_microphone);
    auto *probe = new QWidget;
    auto *probeLayout = new QHBoxLayout(probe);
    probeLayout->setContentsMargins(0, 0, 0, 0);
    probeLayout->setSpacing(kProbeSpacing);
    m_meter = new LevelMeter(probe);
    m_meter->setObjectName(QStringLiteral("probeMeter"));
    probeLayout->addWidget(m_meter, 0, Qt::AlignVCenter);
    m_probeStatus = new QLabel(probe);
    m_probeStatus->setObjectName(QStringLiteral("probeStatus"));
    m_probeStatus->setTextFormat(Qt::PlainText);
    m_probeStatus->setFont(Look::font(11));
    probeLayout->addWidget(m_probeStatus);
    microphone->addRow(QStringLiteral("Probe"), probe);
    auto *meterInOverlay = new QCheckBox(QStringLiteral("Pegel im Overlay anzeigen"));
    meterInOverlay->setObjectName(QStringLiteral("showLevelMeter"));
    microphone->addRow(meterInOverlay);

    FormSection *sounds = FormPage::addSection(layout, QStringLiteral("Signaltöne"), AudioTabModel::soundsFooter);
    auto *startSound = new QCheckBox(QStringLiteral("Ton beim Start der Aufnahme"));
    startSound->setObjectName(QStringLiteral("playStartSound"));
    sounds->addRow(startSound);
    auto *stopSound = new QCheckBox(QStringLiteral("Ton am Ende der Aufnahme"));
    stopSound->setObjectName(QStringLiteral("playStopSound"));
    sounds->addRow(stopSound);

    FormSection *length = FormPage::addSection(layout, QStringLiteral("Länge"), AudioTabModel::lengthFooter);
    auto *limit = new QComboBox;
    limit->setObjectName(QStringLiteral("maxDictationMinutes"));
    length->addRow(QStringLiteral("Obergrenze"), limit);
    FormPage::finish(layout, length);

    refreshDevices();
    connect(m_microphone, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto options = AudioTabModel::microphoneOptions(m_devices.systemDefaultInput(), m_inputs);
        if (index >= 0 && index < options.size())
            m_settings.inputDeviceUID = options[index].value;
    });
    // Plugging and unplugging changes the list while the tab is open.
    connect(&devices, &InputDevices::devicesChanged, this, [this] {
        if (m_onScreen)
            refreshDevices();
    });
    m_bindings.push_back(m_settings.inputDeviceUID.subscribeToChanges([this](const std::optional<QString> &uid) {
        if (!m_onScreen) {
            selectStoredDevice();
            return;
        }
        refreshDevices();
        m_monitor->start(uid);
    }));

    m_bindings.push_back(SettingsBinding::toggle(meterInOverlay, settings.showLevelMeter));
    m_bindings.push_back(SettingsBinding::toggle(startSound, settings.playStartSound));
    m_bindings.push_back(SettingsBinding::toggle(stopSound, settings.playStopSound));
    m_bindings.push_back(SettingsBinding::picker(limit, AudioTabModel::lengthOptions(), settings.maxDictationMinutes));

    m_bindings.push_back(m_monitor->level.subscribe([this](float level) { m_meter->setLevel(level); }));
    const auto showStatus = [this] {
        const AudioTabModel::ProbeStatus status =
            AudioTabModel::probeStatus(m_monitor->isRunning(), m_monitor->failure());
        m_probeStatus->setText(status.text);
        Look::setTextColor(m_probeStatus, status.isWarning ? Look::color(Brand::warning) : Look::secondaryText(this));
    };
    m_bindings.push_back(m_monitor->isRunning.subscribe([showStatus](bool) { showStatus(); }));
    m_bindings.push_back(m_monitor->failure.subscribe([showStatus](const std::optional<QString> &) { showStatus(); }));
}

AudioSettingsTab::~AudioSettingsTab()
{
    // The subscriptions reach into the monitor; they go first.
    m_bindings.clear();
    m_monitor->stop();
}

void AudioSettingsTab::refreshDevices()
{
    m_inputs = m_devices.inputs();
    const auto options = AudioTabModel::microphoneOptions(m_devices.systemDefaultInput(), m_inputs);
    const QSignalBlocker quiet(m_microphone);
    m_microphone->clear();
    for (const auto &option : options)
        m_microphone->addItem(option.label);
    selectStoredDevice();
}

void AudioSettingsTab::selectStoredDevice()
{
    const auto options = AudioTabModel::microphoneOptions(m_devices.systemDefaultInput(), m_inputs);
    const QSignalBlocker quiet(m_microphone);
    m_microphone->setCurrentIndex(optionIndex(options, m_settings.inputDeviceUID()));
}

void AudioSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_onScreen)
        return;
    m_onScreen = true;
    refreshDevices();
    m_monitor->start(m_settings.inputDeviceUID());
}

void AudioSettingsTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_onScreen)
        return;
    m_onScreen = false;
    m_monitor->stop();
}
