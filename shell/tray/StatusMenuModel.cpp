#include "shell/tray/StatusMenuModel.h"

#include "base/Brand.h"

namespace {

using Item = StatusMenuModel::Item;
using Action = StatusMenuModel::Action;

// No key shortcuts: the tray host draws the menu and serves none of them.
Item entry(QString title, Action action, bool enabled = true)
{
    return Item{Item::Kind::item, std::move(title), action, enabled, {}};
}

Item info(QString title)
{
    return Item{Item::Kind::item, std::move(title), Action::none, false, {}};
}

Item separator()
{
    return Item{Item::Kind::separator, {}, Action::none, true, {}};
}

} // namespace

StatusMenuModel StatusMenuModel::of(const Inputs &in)
{
    const bool recording = in.phase.kind() == DictationPhase::Kind::recording;
    const bool busy = in.phase.isBusy();
    StatusMenuModel model;
    auto &items = model.items;

    items.append(info(QStringLiteral("Status: ") + in.phase.statusText()));
    items.append(info(QStringLiteral("Hotkey: ") + in.hotkeyName));
    if (in.selfTestStep)
        items.append(info(QStringLiteral("⏳ ") + *in.selfTestStep + QStringLiteral("…")));
    if (in.hotkeyBlocked) {
        items.append(separator());
        if (in.hotkeyUnbound)
            items.append(entry(QStringLiteral("⚠︎ Hotkey inaktiv: ") + *in.hotkeyUnbound, Action::openPermissions));
        else
            items.append(entry(QStringLiteral("⚠︎ Bedienungshilfen fehlen – Hotkey inaktiv"), Action::openAccessibilitySettings));
    }
    if (in.lastNotice) {
        items.append(separator());
        items.append(entry(QStringLiteral("Letzter Fehler: ") + *in.lastNotice, Action::clearNotice));
    }
    items.append(separator());
    items.append(entry(recording ? QStringLiteral("Aufnahme stoppen") : QStringLiteral("Aufnahme starten"),
                       Action::toggleDictation, recording || !busy));
    if (busy)
        items.append(entry(QStringLiteral("Abbrechen"), Action::cancelDictation));
    if (!in.lastInsertedText.isEmpty())
        items.append(entry(QStringLiteral("Letzten Text kopieren"), Action::copyLastText));
    items.append(entry(QStringLiteral("Diktatverlauf…"), Action::openHistory));
    items.append(entry(QStringLiteral("Gesetze nachschlagen…"), Action::openLegal));
    items.append(separator());
    items.append(entry(QStringLiteral("Einstellungen…"), Action::openSettings));
    items.append(entry(QStringLiteral("Berechtigungen prüfen…"), Action::openOnboarding));
    items.append(entry(QStringLiteral("Die ") + Brand::marrowName + QStringLiteral(" kennenlernen…"), Action::openMarrow));
    items.append(separator());

    Item help{Item::Kind::submenu, QStringLiteral("Hilfe & Diagnose"), Action::none, true, {}};
    help.children = {
        entry(QStringLiteral("Diagnose ins Protokoll schreiben"), Action::writeDiagnostics),
        entry(QStringLiteral("Engine-Vergleich ausführen…"), Action::runBenchmark),
        // One check at a time: a second would write its lines between the first one's.
        entry(QStringLiteral("Kettenprüfung ausführen…"), Action::runProbe, !in.selfTestStep.has_value()),
        entry(QStringLiteral("Feldbeobachtung prüfen…"), Action::runFieldProbe),
        separator(),
        entry(QStringLiteral("Protokoll öffnen"), Action::openLog),
    };
    items.append(help);
    items.append(separator());
    items.append(entry(QStringLiteral("Gesetzesstände aktualisieren…"), Action::checkLaws));
    items.append(entry(QStringLiteral("Nach Updates suchen…"), Action::checkForUpdates));
    items.append(entry(QStringLiteral("Über ") + Brand::productName, Action::openAbout));
    items.append(entry(Brand::productName + QStringLiteral(" beenden"), Action::quit));
    return model;
}
