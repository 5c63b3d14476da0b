#pragma once

#include "base/SettingEnums.h"
#include "settings/PickerOption.h"
#include "platform/services/HotkeyTrigger.h"
#include "system/HotkeyConfig.h"

#include <QString>

// What the General tab offers and how its hotkey controls change the stored configuration: each
// control replaces one field and keeps the others, so the mode not in use keeps its choice.
struct GeneralTabModel {
    // Set by the program from the hotkey route it took: where the desktop reports no release of
    // the hotkey (GNOME 43), holding it needs the keyboards' event devices.
    HotkeyTrigger::Reports hotkeyReports = HotkeyTrigger::Reports::pressAndRelease;
    // This account may read the keyboards' event devices (the group "input").
    bool inputDevicesReadable = false;

    // Reading every key is the user's explicit choice, offered only where it is both needed and possible.
    bool offersInputDevicesChoice() const { return hotkeyReports == HotkeyTrigger::Reports::pressOnly && inputDevicesReadable; }

    static QList<PickerOption<HotkeyConfig::Mode>> modeOptions();
    static QList<PickerOption<ModifierKey>> modifierOptions() { return enumOptions<ModifierKey>(); }
    static QList<PickerOption<ComboHotkey>> comboOptions() { return enumOptions<ComboHotkey>(); }
    static QList<PickerOption<DictationLanguage>> languageOptions() { return enumOptions<DictationLanguage>(); }

    static HotkeyConfig withMode(HotkeyConfig config, HotkeyConfig::Mode mode);
    static HotkeyConfig withModifier(HotkeyConfig config, ModifierKey modifier);
    static HotkeyConfig withCombo(HotkeyConfig config, ComboHotkey combo);
    // The "Taste" picker in hold-modifier mode, else the "Kombination" picker.
    static bool showsModifierPicker(const HotkeyConfig &config) { return config.mode == HotkeyConfig::Mode::holdModifier; }

    static const QString hotkeyFooter;
    static const QString inputDevicesLabel;
    static const QString inputDevicesExplanation;
    // Where the desktop reports presses only (GNOME 43) the key toggles, and the footer says why,
    // unless the user chose to hold it through the keyboard devices.
    static QString hotkeyFooterFor(HotkeyTrigger::Reports reports);
    QString footerFor(bool readsInputDevices) const;
    static const QString dictationFooter;
};
