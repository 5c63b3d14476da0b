#include "settings/TranscriptionSettingsTab.h"

#include "app/AppSettings.h"
#include "app/SpeechModelDownload.h"
#include "settings/FormPage.h"
#include "settings/SettingsBinding.h"
#include "settings/TranscriptionTabModel.h"
#include "shell/speechmodel/ModelDownloadView.h"
#include "shell/style/FormSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

TranscriptionSettingsTab::TranscriptionSettingsTab(AppSettings &settings, const SpeechModels *models,
                                                   SpeechModelDownload *download, QWidget *parent)
    : QWidget(parent), m_models(models)
{
    QVBoxLayout *layout = FormPage::makeLayout(this);
    FormSection *section =
        FormPage::addSection(layout, QStringLiteral("Transkription"), TranscriptionTabModel::footer);
    auto *engine = new QComboBox;
    engine->setObjectName(QStringLiteral("engine"));
    section->addRow(QStringLiteral("Modul"), engine);
    auto *onDevice = new QCheckBox(QStringLiteral("Nur auf dem Gerät erkennen"));
    onDevice->setObjectName(QStringLiteral("onDeviceRecognitionOnly"));
    section->addRow(onDevice);
    QLabel *caption = FormPage::caption(QString(), QStringLiteral("engineCaption"));
    section->addRow(caption);
    FormSection *last = section;
    if (m_models) {
        FormSection *modelSection = FormPage::addSection(layout, TranscriptionTabModel::modelHeadline);
        m_modelLines = FormPage::caption(QString(), QStringLiteral("modelLines"), 12);
        modelSection->addRow(m_modelLines);
        if (download) {
            modelSection->addRow(new ModelDownloadView(*download, ModelDownloadView::OfferButton::shown));
            // A finished download serves at once: the lines name the new file.
            m_bindings.push_back(download->phase.subscribeToChanges([this](SpeechModelDownload::Phase phase) {
                if (phase == SpeechModelDownload::Phase::done)
                    refreshModels();
            }));
        }
        last = modelSection;
        refreshModels();
    }
    FormPage::finish(layout, last);

    m_bindings.push_back(SettingsBinding::picker(engine, TranscriptionTabModel::engineOptions(), settings.engine));
    m_bindings.push_back(SettingsBinding::toggle(onDevice, settings.onDeviceRecognitionOnly));
    m_bindings.push_back(settings.engine.subscribe([onDevice, caption](TranscriptionEngine chosen) {
        onDevice->setVisible(TranscriptionTabModel::showsOnDeviceToggle(chosen));
        caption->setText(TranscriptionTabModel::caption(chosen));
    }));
}

TranscriptionSettingsTab::~TranscriptionSettingsTab()
{
    m_bindings.clear();
}

void TranscriptionSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A model dropped into the folder while the window was closed shows when it opens again.
    refreshModels();
}

void TranscriptionSettingsTab::refreshModels()
{
    if (m_models && m_modelLines)
        m_modelLines->setText(TranscriptionTabModel::modelLines(*m_models).join(QLatin1Char('\n')));
}
