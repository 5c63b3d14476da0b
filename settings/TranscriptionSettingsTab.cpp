#include "settings/TranscriptionSettingsTab.h"

#include "app/AppSettings.h"
#include "settings/FormPage.h"
#include "settings/SettingsBinding.h"
#include "settings/TranscriptionTabModel.h"
#include "shell/style/FormSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

TranscriptionSettingsTab::TranscriptionSettingsTab(AppSettings &settings, QWidget *parent) : QWidget(parent)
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
    FormPage::finish(layout, section);

    m_bindings.push_back(SettingsBinding::picker(engine, TranscriptionTabModel::engineOptions(), settings.engine));
    m_bindings.push_back(SettingsBinding::toggle(onDevice, settings.onDeviceRecognitionOnly));
    m_bindings.push_back(settings.engine.subscribe([onDevice, caption](TranscriptionEngine chosen) {
        onDevice->setVisible(TranscriptionTabModel::showsOnDeviceToggle(chosen));
        caption->setText(TranscriptionTabModel::caption(chosen));
    }));
}
