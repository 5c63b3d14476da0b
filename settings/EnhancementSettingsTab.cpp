#include "settings/EnhancementSettingsTab.h"

#include "app/AppSettings.h"
#include "platform/services/LanguageModel.h"
#include "settings/EnhancementTabModel.h"
#include "settings/FormPage.h"
#include "settings/SettingsBinding.h"
#include "settings/TintedBox.h"
#include "shell/style/BrandNotice.h"
#include "shell/style/FormSection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

EnhancementSettingsTab::EnhancementSettingsTab(AppSettings &settings, LanguageModel &model, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_model(model)
{
    QVBoxLayout *layout = FormPage::makeLayout(this);

    FormSection *cleanup =
        FormPage::addSection(layout, QStringLiteral("Textbereinigung"), EnhancementTabModel::cleanupFooter);
    auto *modes = new QWidget;
    auto *modesLayout = new QVBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    auto *modeGroup = new QButtonGroup(modes);
    const auto modeOptions = EnhancementTabModel::modeOptions();
    for (int i = 0; i < modeOptions.size(); ++i) {
        auto *button = new QRadioButton(modeOptions[i].label, modes);
        button->setObjectName(QStringLiteral("cleanupMode_") + rawValue(modeOptions[i].value));
        modeGroup->addButton(button, i);
        modesLayout->addWidget(button);
    }
    cleanup->addRow(QStringLiteral("Modus"), modes);
    QLabel *summary = FormPage::caption(QString(), QStringLiteral("modeSummary"));
    cleanup->addRow(summary);
    auto *status = new TintedBox;
    status->setObjectName(QStringLiteral("cleanupStatus"));
    cleanup->addRow(status);
    auto *style = new QComboBox;
    style->setObjectName(QStringLiteral("writingStyle"));
    cleanup->addRow(QStringLiteral("Schreibstil"), style);
    QLabel *styleDescription = FormPage::caption(QString(), QStringLiteral("styleDescription"));
    cleanup->addRow(styleDescription);
    auto *contextAware = new QCheckBox(QStringLiteral("Stil an die Ziel-App anpassen"));
    contextAware->setObjectName(QStringLiteral("contextAwareStyle"));
    cleanup->addRow(contextAware);
    cleanup->addRow(FormPage::caption(EnhancementTabModel::contextCaption));

    FormSection *destination = FormPage::addSection(layout, QStringLiteral("Wohin der Text geht"));
    auto *notice =
        new BrandNotice(BrandNotice::Tone::neutral, QStringLiteral("lock.shield"), EnhancementTabModel::privacyNotice);
    notice->setObjectName(QStringLiteral("privacyNotice"));
    destination->addRow(notice);
    destination->addRow(FormPage::caption(EnhancementTabModel::networkCaption(), QStringLiteral("networkCaption")));
    FormPage::finish(layout, destination);

    m_bindings.push_back(SettingsBinding::radioGroup(modeGroup, modeOptions, settings.cleanupMode));
    m_bindings.push_back(SettingsBinding::picker(style, EnhancementTabModel::styleOptions(), settings.writingStyle));
    m_bindings.push_back(SettingsBinding::toggle(contextAware, settings.contextAwareStyle));
    const auto showStatus = [status, &model](CleanupMode mode) {
        const EnhancementTabModel::StatusBox box = EnhancementTabModel::statusBox(mode, model);
        status->setContent(box.symbol, box.colour, box.text);
    };
    m_bindings.push_back(settings.cleanupMode.subscribe([this, summary, style, showStatus](CleanupMode mode) {
        summary->setText(shortSummary(mode));
        showStatus(mode);
        style->setEnabled(EnhancementTabModel::styleEnabled(mode));
        if (isVisible())
            lookForModel();
    }));
    m_bindings.push_back(model.probed.subscribe([&settings, showStatus] { showStatus(settings.cleanupMode()); }));
    m_bindings.push_back(settings.writingStyle.subscribe(
        [styleDescription](WritingStyle chosen) { styleDescription->setText(shortDescription(chosen)); }));
}

void EnhancementSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    lookForModel();
}

void EnhancementSettingsTab::lookForModel()
{
    if (usesModel(m_settings.cleanupMode()))
        m_model.refreshAvailability();
}
