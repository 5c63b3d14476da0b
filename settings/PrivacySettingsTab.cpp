#include "settings/PrivacySettingsTab.h"

#include "app/AppSettings.h"
#include "settings/FormPage.h"
#include "settings/PrivacyTabModel.h"
#include "settings/SettingsBinding.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/FormSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QVBoxLayout>

PrivacySettingsTab::PrivacySettingsTab(AppSettings &settings, QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *layout = FormPage::makeLayout(this);

    FormSection *history = FormPage::addSection(layout, QStringLiteral("Diktatverlauf"), PrivacyTabModel::historyFooter);
    auto *enabled = new QCheckBox(QStringLiteral("Diktate im Verlauf aufbewahren"));
    enabled->setObjectName(QStringLiteral("historyEnabled"));
    history->addRow(enabled);
    auto *retention = new QComboBox;
    retention->setObjectName(QStringLiteral("historyRetentionDays"));
    QWidget *retentionRow = history->addRow(QStringLiteral("Aufbewahrung"), retention);
    auto *keepAudio = new QCheckBox(QStringLiteral("Auch die Tonaufnahme aufbewahren"));
    keepAudio->setObjectName(QStringLiteral("historyKeepAudio"));
    history->addRow(keepAudio);

    FormSection *learning =
        FormPage::addSection(layout, QStringLiteral("Lernendes Wörterbuch"), PrivacyTabModel::learningFooter);
    auto *learn = new QCheckBox(QStringLiteral("Korrekturen beobachten und fürs Wörterbuch vorschlagen"));
    learn->setObjectName(QStringLiteral("learnFromCorrections"));
    learning->addRow(learn);
    auto *notice = new BrandNotice(BrandNotice::Tone::neutral, QString(), QString());
    notice->setObjectName(QStringLiteral("learningNotice"));
    learning->addRow(notice);
    FormPage::finish(layout, learning);

    m_bindings.push_back(SettingsBinding::toggle(enabled, settings.historyEnabled));
    m_bindings.push_back(SettingsBinding::picker(retention, PrivacyTabModel::retentionOptions(), settings.historyRetentionDays));
    m_bindings.push_back(SettingsBinding::toggle(keepAudio, settings.historyKeepAudio));
    m_bindings.push_back(SettingsBinding::toggle(learn, settings.learnFromCorrections));
    m_bindings.push_back(settings.historyEnabled.subscribe([retentionRow, keepAudio](bool on) {
        retentionRow->setEnabled(PrivacyTabModel::historyDetailsEnabled(on));
        keepAudio->setEnabled(PrivacyTabModel::historyDetailsEnabled(on));
    }));
    m_bindings.push_back(settings.learnFromCorrections.subscribe([notice](bool on) {
        const PrivacyTabModel::Notice shown = PrivacyTabModel::learningNotice(on);
        notice->setTone(shown.isWarning ? BrandNotice::Tone::warning : BrandNotice::Tone::neutral);
        notice->setSymbolName(shown.symbol);
        notice->setText(shown.text);
    }));
}
