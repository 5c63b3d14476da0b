#pragma once

#include "base/SettingEnums.h"
#include "settings/PickerOption.h"
#include "platform/services/HotkeyTrigger.h"
#include "system/HotkeyConfig.h"
#include "system/TriggerHotkeys.h"

#include <QString>

// What the General tab offers and how its hotkey controls change the stored configuration: each
// control replaces one field and keeps the others, so the mode not in use keeps its choice.
struct GeneralTabModel {
    // Set by the program from the hotkey route it took: where the desktop reports no release of
    // the hotkey (GNOME 43), holding it needs the keyboards' event devices.
    HotkeyTrigger::Reports hotkeyReports = HotkeyTrigger::Reports::pressAndRelease;
    // This account may read the keyboards' event devices (the group "input").
    bool inputDevicesReadable = false;
    // Set by the program: no route of this desktop binds the hotkey (KDE Plasma without the
    // GlobalShortcuts portal), so the keyboard devices would be the only hotkey there is.
    bool hotkeyUnbound = false;

    // Reading every key is the user's explicit choice, offered only where it is both needed (the
    // desktop only toggles, or binds nothing) and possible.
    bool offersInputDevicesChoice() const
    {
        return (hotkeyReports == HotkeyTrigger::Reports::pressOnly || hotkeyUnbound) && inputDevicesReadable;
    }

    // What the key does here: held, pressed to start and to end where the desktop reports presses
    // only, nothing where no route binds it; held once the user chose the keyboard devices.
    HotkeyUse use(bool readsInputDevices) const;
    // The choices named by what they do here: "… halten", "… drücken", or the keys alone where
    // nothing binds them.
    static QList<PickerOption<HotkeyConfig::Mode>> modeOptions(HotkeyUse use = HotkeyUse::held);
    static QList<PickerOption<ModifierKey>> modifierOptions() { return enumOptions<ModifierKey>(); }
    static QList<PickerOption<ComboHotkey>> comboOptions(HotkeyUse use = HotkeyUse::held);
    static QList<PickerOption<DictationLanguage>> languageOptions() { return enumOptions<DictationLanguage>(); }

    static HotkeyConfig withMode(HotkeyConfig config, HotkeyConfig::Mode mode);
    static HotkeyConfig withModifier(HotkeyConfig config, ModifierKey modifier);
    static HotkeyConfig withCombo(HotkeyConfig config, ComboHotkey combo);
    // The "Taste" picker in hold-modifier mode, else the "Kombination" picker.
    static bool showsModifierPicker(const HotkeyConfig &config) { return config.mode == HotkeyConfig::Mode::holdModifier; }

    static const QString hotkeyFooter;
    static const QString inputDevicesLabel;
    // Under the choice, where the desktop only toggles, and where it binds nothing.
    static const QString inputDevicesExplanation;
    static const QString unboundInputDevicesExplanation;
    QString inputDevicesExplanationText() const;
    // Where no route binds the hotkey; the second where the keyboard devices are offered.
    static const QString unboundFooter;
    static const QString unboundFooterWithChoice;
    // Where the desktop reports presses only (GNOME 43) the key toggles, and the footer says why,
    // unless the user chose to hold it through the keyboard devices.
    static QString hotkeyFooterFor(HotkeyTrigger::Reports reports);
    QString footerFor(bool readsInputDevices) const;
    // "Aktiv": the hotkey as it works here, held or toggled, or none where nothing binds it.
    QString activeText(const HotkeyConfig &config, bool readsInputDevices) const;
    static const QString dictationFooter;
};
