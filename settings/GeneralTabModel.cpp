#include "settings/GeneralTabModel.h"

#include "system/TriggerHotkeys.h"

const QString GeneralTabModel::hotkeyFooter = QStringLiteral(
    "Taste gedrückt halten und sprechen. Beim Loslassen wird der Text transkribiert und an der Cursorposition eingefügt.");

const QString GeneralTabModel::inputDevicesLabel = QStringLiteral("Hotkey zum Halten direkt von der Tastatur lesen");

namespace {

const QString readingDevices = QStringLiteral(
    "Mit ihr liest Quillmar die Tastatur-Geräte selbst (Gruppe „input“) und sieht dabei jede Taste, die Sie "
    "tippen – so, wie es ein Keylogger könnte. Ausgewertet wird nur der Hotkey; keine Taste wird gespeichert oder "
    "weitergegeben.");

} // namespace

const QString GeneralTabModel::inputDevicesExplanation = QStringLiteral(
    "Dieser Desktop meldet nur das Drücken des Hotkeys, nicht das Loslassen: Ohne diese Wahl schaltet "
    "der Hotkey das Diktat ein und beim nächsten Drücken wieder aus. ") + readingDevices;

const QString GeneralTabModel::unboundInputDevicesExplanation = QStringLiteral(
    "Dieser Desktop bindet den Hotkey nicht: Ohne diese Wahl gibt es keinen, und das Diktat startet und endet über "
    "das Symbol im Infobereich. ") + readingDevices;

const QString GeneralTabModel::unboundFooter = QStringLiteral(
    "Dieser Desktop bindet den Hotkey nicht; das Diktat über das Symbol im Infobereich starten und beenden.");

const QString GeneralTabModel::unboundFooterWithChoice = QStringLiteral(
    "Dieser Desktop bindet den Hotkey nicht: entweder das Diktat über das Symbol im Infobereich starten und beenden "
    "oder den Hotkey, wie oben angeboten, direkt von der Tastatur lesen lassen.");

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
    if (hotkeyUnbound)
        return offersInputDevicesChoice() ? unboundFooterWithChoice : unboundFooter;
    return hotkeyFooterFor(hotkeyReports);
}

QString GeneralTabModel::inputDevicesExplanationText() const
{
    return hotkeyUnbound ? unboundInputDevicesExplanation : inputDevicesExplanation;
}

HotkeyUse GeneralTabModel::use(bool readsInputDevices) const
{
    if (readsInputDevices && offersInputDevicesChoice())
        return HotkeyUse::held;
    if (hotkeyUnbound)
        return HotkeyUse::unbound;
    return hotkeyUse(hotkeyReports);
}

QString GeneralTabModel::activeText(const HotkeyConfig &config, bool readsInputDevices) const
{
    const HotkeyUse now = use(readsInputDevices);
    if (now == HotkeyUse::unbound)
        return QStringLiteral("keiner – dieser Desktop bindet den Hotkey nicht");
    return hotkeyName(config, now);
}

namespace {

// "Modifier-Taste" + " halten": the verb of what the key does here, none where it does nothing.
QString withVerb(const QString &keys, HotkeyUse use)
{
    switch (use) {
    case HotkeyUse::held:
        return keys + QStringLiteral(" halten");
    case HotkeyUse::toggled:
        return keys + QStringLiteral(" drücken");
    case HotkeyUse::unbound:
        return keys;
    }
    return keys;
}

} // namespace

QList<PickerOption<HotkeyConfig::Mode>> GeneralTabModel::modeOptions(HotkeyUse use)
{
    return {{withVerb(QStringLiteral("Modifier-Taste"), use), HotkeyConfig::Mode::holdModifier},
            {withVerb(QStringLiteral("Tastenkombination"), use), HotkeyConfig::Mode::holdCombo}};
}

QList<PickerOption<ComboHotkey>> GeneralTabModel::comboOptions(HotkeyUse use)
{
    QList<PickerOption<ComboHotkey>> options = enumOptions<ComboHotkey>();
    for (PickerOption<ComboHotkey> &option : options)
        option.label = withVerb(keysName(option.value), use);
    return options;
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
