#include "settings/GeneralSettingsTab.h"

#include "app/AppSettings.h"
#include "settings/FormPage.h"
#include "settings/GeneralTabModel.h"
#include "settings/SettingsBinding.h"
#include "shell/style/FormSection.h"
#include "shell/style/Look.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

GeneralSettingsTab::GeneralSettingsTab(AppSettings &settings, GeneralTabModel model, QWidget *parent) : QWidget(parent)
{
    using Mode = HotkeyConfig::Mode;
    QVBoxLayout *layout = FormPage::makeLayout(this);

    FormSection *hotkey = FormPage::addSection(layout, QStringLiteral("Hotkey"),
                                                 model.footerFor(settings.hotkeyReadsInputDevices()));
    auto *modes = new QWidget;
    auto *modesLayout = new QVBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    auto *modeGroup = new QButtonGroup(modes);
    const HotkeyUse use = model.use(settings.hotkeyReadsInputDevices());
    const auto modeOptions = GeneralTabModel::modeOptions(use);
    for (int i = 0; i < modeOptions.size(); ++i) {
        auto *button = new QRadioButton(modeOptions[i].label, modes);
        button->setObjectName(QStringLiteral("hotkeyMode_") + rawValue(modeOptions[i].value));
        modeGroup->addButton(button, i);
        modesLayout->addWidget(button);
    }
    hotkey->addRow(QStringLiteral("Auslöser"), modes);

    auto *modifier = new QComboBox;
    modifier->setObjectName(QStringLiteral("hotkeyModifier"));
    QWidget *modifierRow = hotkey->addRow(QStringLiteral("Taste"), modifier);
    auto *combo = new QComboBox;
    combo->setObjectName(QStringLiteral("hotkeyCombo"));
    QWidget *comboRow = hotkey->addRow(QStringLiteral("Kombination"), combo);
    auto *active = new QLabel;
    active->setObjectName(QStringLiteral("hotkeyActive"));
    active->setTextFormat(Qt::PlainText);
    Look::setTextColor(active, Look::secondaryText(active));
    hotkey->addRow(QStringLiteral("Aktiv"), active);
    if (model.offersInputDevicesChoice()) {
        auto *readsDevices = new QCheckBox(GeneralTabModel::inputDevicesLabel);
        readsDevices->setObjectName(QStringLiteral("hotkeyReadsInputDevices"));
        hotkey->addRow(readsDevices);
        hotkey->addRow(FormPage::caption(model.inputDevicesExplanationText(),
                                         QStringLiteral("hotkeyReadsInputDevicesExplanation")));
        m_bindings.push_back(SettingsBinding::toggle(readsDevices, settings.hotkeyReadsInputDevices));
        m_bindings.push_back(settings.hotkeyReadsInputDevices.subscribe([hotkey, active, modeGroup, combo, model,
                                                                          &settings](bool reads) {
            hotkey->setFooter(model.footerFor(reads));
            active->setText(model.activeText(settings.hotkey(), reads));
            // The choices say what they do, and reading the devices changes that.
            const HotkeyUse now = model.use(reads);
            const auto modes = GeneralTabModel::modeOptions(now);
            for (int i = 0; i < modes.size(); ++i)
                modeGroup->button(i)->setText(modes[i].label);
            const auto combos = GeneralTabModel::comboOptions(now);
            for (int i = 0; i < combos.size() && i < combo->count(); ++i)
                combo->setItemText(i, combos[i].label);
        }));
    }

    FormSection *dictation = FormPage::addSection(layout, QStringLiteral("Diktat"), GeneralTabModel::dictationFooter);
    auto *language = new QComboBox;
    language->setObjectName(QStringLiteral("dictationLanguage"));
    dictation->addRow(QStringLiteral("Sprache"), language);
    auto *commands = new QCheckBox(QStringLiteral("Gesprochene Satzzeichen und Korrekturbefehle auswerten"));
    commands->setObjectName(QStringLiteral("dictationCommandsEnabled"));
    dictation->addRow(commands);
    auto *updates = new QCheckBox(QStringLiteral("Beim Start nach Updates suchen"));
    updates->setObjectName(QStringLiteral("checkForUpdatesAtLaunch"));
    dictation->addRow(updates);
    FormPage::finish(layout, dictation);

    // Each hotkey control replaces its one field of the stored configuration.
    m_bindings.push_back(SettingsBinding::radioGroup<Mode, HotkeyConfig>(
        modeGroup, modeOptions, settings.hotkey, [](const HotkeyConfig &c) { return c.mode; },
        [&settings](const Mode &mode) { settings.hotkey = GeneralTabModel::withMode(settings.hotkey(), mode); }));
    m_bindings.push_back(SettingsBinding::picker<ModifierKey, HotkeyConfig>(
        modifier, GeneralTabModel::modifierOptions(), settings.hotkey, [](const HotkeyConfig &c) { return c.modifier; },
        [&settings](const ModifierKey &key) { settings.hotkey = GeneralTabModel::withModifier(settings.hotkey(), key); }));
    m_bindings.push_back(SettingsBinding::picker<ComboHotkey, HotkeyConfig>(
        combo, GeneralTabModel::comboOptions(use), settings.hotkey, [](const HotkeyConfig &c) { return c.combo; },
        [&settings](const ComboHotkey &chosen) { settings.hotkey = GeneralTabModel::withCombo(settings.hotkey(), chosen); }));
    m_bindings.push_back(settings.hotkey.subscribe([modifierRow, comboRow, active, model, &settings](const HotkeyConfig &config) {
        const bool modifierMode = GeneralTabModel::showsModifierPicker(config);
        modifierRow->setVisible(modifierMode);
        comboRow->setVisible(!modifierMode);
        active->setText(model.activeText(config, settings.hotkeyReadsInputDevices()));
    }));
    m_bindings.push_back(SettingsBinding::picker(language, GeneralTabModel::languageOptions(), settings.language));
    m_bindings.push_back(SettingsBinding::toggle(commands, settings.dictationCommandsEnabled));
    m_bindings.push_back(SettingsBinding::toggle(updates, settings.checkForUpdatesAtLaunch));
}
