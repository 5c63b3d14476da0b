#include "system/TriggerHotkeys.h"

#include "base/Brand.h"

namespace {

// evdev codes (linux/input-event-codes.h).
constexpr int kKeyRightAlt = 100;
constexpr int kKeyRightMeta = 126;
constexpr int kKeyRightCtrl = 97;
constexpr int kKeyRightShift = 54;
constexpr int kKeyLeftAlt = 56;
constexpr int kKeySpace = 57;
constexpr int kKeyD = 32;

TriggerHotkey hotkey(QStringList modifiers, QString keysym, int evdevCode)
{
    return TriggerHotkey{std::move(modifiers), std::move(keysym), evdevCode,
                         triggerDescription(HotkeyTrigger::Reports::pressAndRelease),
                         triggerDescription(HotkeyTrigger::Reports::pressOnly)};
}

} // namespace

std::variant<TriggerHotkey, QString> triggerHotkey(const HotkeyConfig &config)
{
    if (config.mode == HotkeyConfig::Mode::holdModifier) {
        switch (config.modifier) {
        case ModifierKey::altGr:
            return hotkey({}, QStringLiteral("ISO_Level3_Shift"), kKeyRightAlt);
        case ModifierKey::rightSuper:
            return hotkey({}, QStringLiteral("Super_R"), kKeyRightMeta);
        case ModifierKey::rightControl:
            return hotkey({}, QStringLiteral("Control_R"), kKeyRightCtrl);
        case ModifierKey::rightShift:
            return hotkey({}, QStringLiteral("Shift_R"), kKeyRightShift);
        case ModifierKey::leftAlt:
            return hotkey({}, QStringLiteral("Alt_L"), kKeyLeftAlt);
        case ModifierKey::fn:
            // The Fn key is read by the keyboard itself on nearly every laptop; no desktop sees it.
            return QStringLiteral("Die Fn-Taste kann unter Wayland nicht als Hotkey dienen – bitte eine andere Taste "
                                  "wählen.");
        }
        return QStringLiteral("Unbekannte Taste.");
    }
    switch (config.combo) {
    case ComboHotkey::altSpace:
        return hotkey({QStringLiteral("ALT")}, QStringLiteral("space"), kKeySpace);
    case ComboHotkey::controlSpace:
        return hotkey({QStringLiteral("CTRL")}, QStringLiteral("space"), kKeySpace);
    case ComboHotkey::superShiftD:
        return hotkey({QStringLiteral("LOGO"), QStringLiteral("SHIFT")}, QStringLiteral("d"), kKeyD);
    }
    return QStringLiteral("Unbekannte Tastenkombination.");
}

QString triggerDescription(HotkeyTrigger::Reports reports)
{
    return Brand::productName
        + (reports == HotkeyTrigger::Reports::pressOnly ? QStringLiteral(": Diktat ein/aus")
                                                        : QStringLiteral(": Diktat (gedrückt halten)"));
}

HotkeyUse hotkeyUse(HotkeyTrigger::Reports reports)
{
    return reports == HotkeyTrigger::Reports::pressOnly ? HotkeyUse::toggled : HotkeyUse::held;
}

QString hotkeyName(const HotkeyConfig &config, HotkeyTrigger::Reports reports)
{
    return hotkeyName(config, hotkeyUse(reports));
}

QString hotkeyName(const HotkeyConfig &config, HotkeyUse use)
{
    switch (use) {
    case HotkeyUse::held:
        return config.displayName();
    case HotkeyUse::toggled:
        return config.keysName() + QStringLiteral(" drücken (ein/aus)");
    case HotkeyUse::unbound:
        return QStringLiteral("keiner");
    }
    return config.displayName();
}

QString holdUnavailableNote(HotkeyTrigger::Reports reports)
{
    if (reports == HotkeyTrigger::Reports::pressAndRelease)
        return {};
    return QStringLiteral("Halten ist auf diesem Desktop nicht möglich: GNOME meldet nur das Drücken einer Taste, "
                          "nicht das Loslassen. Ein Druck startet das Diktat, der nächste beendet es.");
}
