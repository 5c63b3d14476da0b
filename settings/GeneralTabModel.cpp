#include "settings/GeneralTabModel.h"

#include "system/TriggerHotkeys.h"

const QString GeneralTabModel::hotkeyFooter = QStringLiteral(
    "Taste gedrückt halten und sprechen. Beim Loslassen wird der Text transkribiert und an der Cursorposition eingefügt.");

const QString GeneralTabModel::inputDevicesLabel = QStringLiteral("Hotkey zum Halten direkt von der Tastatur lesen");

const QString GeneralTabModel::inputDevicesExplanation = QStringLiteral(
    "Dieser Desktop meldet nur das Drücken des Hotkeys, nicht das Loslassen: Ohne diese Wahl schaltet "
    "der Hotkey das Diktat ein und beim nächsten Drücken wieder aus. Mit ihr liest Quillmar die "
    "Tastatur-Geräte selbst (Gruppe „input“) und sieht dabei jede Taste, die Sie tippen – so, wie es "
    "ein Keylogger könnte. Ausgewertet wird nur der Hotkey; keine Taste wird gespeichert oder weitergegeben.");

const QString GeneralTabModel::dictationFooter = QStringLiteral(
    "Befehle: Punkt · Komma · Semikolon · Doppelpunkt · Fragezeichen · Ausrufezeichen · Bindestrich · "
    "Gedankenstrich · Klammer auf/zu · Anführungszeichen · neue Zeile · neuer Absatz. Zum Korrigieren: "
    "„streiche das“ verwirft den letzten Satz, „alles verwerfen“ das ganze Diktat.\n\n"
    "Wörter werden nur dann als Befehl gewertet, wenn sie nicht erkennbar als Substantiv gemeint sind – "
    "„der Punkt ist strittig“ bleibt unverändert.");

QString GeneralTabModel::hotkeyFooterFor(HotkeyTrigger::Reports reports)
{
    const QString note = holdUnavailableNote(reports);
    return note.isEmpty() ? hotkeyFooter : note;
}

QString GeneralTabModel::footerFor(bool readsInputDevices) const
{
    if (readsInputDevices && offersInputDevicesChoice())
        return GeneralTabModel::hotkeyFooter;
    return hotkeyFooterFor(hotkeyReports);
}

QList<PickerOption<HotkeyConfig::Mode>> GeneralTabModel::modeOptions()
{
    return {{QStringLiteral("Modifier-Taste halten"), HotkeyConfig::Mode::holdModifier},
            {QStringLiteral("Tastenkombination halten"), HotkeyConfig::Mode::holdCombo}};
}

HotkeyConfig GeneralTabModel::withMode(HotkeyConfig config, HotkeyConfig::Mode mode)
{
    config.mode = mode;
    return config;
}

HotkeyConfig GeneralTabModel::withModifier(HotkeyConfig config, ModifierKey modifier)
{
    config.modifier = modifier;
    return config;
}

HotkeyConfig GeneralTabModel::withCombo(HotkeyConfig config, ComboHotkey combo)
{
    config.combo = combo;
    return config;
}
