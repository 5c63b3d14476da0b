// What the hotkey does where the program runs (held, toggled, or nothing where no route binds it),
// from the hotkey manager over the desktop's route to every place that names it: the overlay, the
// status menu, the General tab and the diagnostics.

#include "platform/fakes/FakeHotkeyTrigger.h"
#include "platform/linux/routes/DesktopRoutes.h"
#include "settings/GeneralTabModel.h"
#include "shell/ShellFixture.h"
#include "shell/overlay/OverlayView.h"
#include "shell/tray/StatusItemController.h"
#include "system/HotkeyManager.h"
#include "system/PermissionsFixture.h"

#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

template <typename T>
QStringList labels(const QList<PickerOption<T>> &options)
{
    QStringList out;
    for (const auto &option : options)
        out << option.label;
    return out;
}

struct Case {
    const char *desktop;
    HotkeyTrigger::Reports reports;
    // The desktop's refusal: no route binds the hotkey.
    QString refusal;
    HotkeyUse use;
    QString overlay, overlayLong, trayLine;
    QStringList modes;
    QString firstCombo, active;
    QString diagnosticsHotkey, diagnosticsReported;
};

} // namespace

TEST(HotkeyUseWords, EachPlaceNamesWhatTheKeyDoesOnThisDesktop)
{
    using R = HotkeyTrigger::Reports;
    const QString kdeRefusal = QStringLiteral("Dieser Desktop bindet den Hotkey nicht (GlobalShortcuts-Portal: Keine "
                                              "Verbindung zum Sitzungsbus; Tastatur-Geräte: nicht erlaubt)");
    const Case cases[] = {
        {"sway: held", R::pressAndRelease, {}, HotkeyUse::held,
         QStringLiteral("Sprechen Sie – Taste loslassen zum Beenden"),
         QStringLiteral("Langes Diktat – Taste loslassen zum Beenden"),
         QStringLiteral("Hotkey: AltGr (rechte Alt-Taste) halten"),
         {QStringLiteral("Modifier-Taste halten"), QStringLiteral("Tastenkombination halten")},
         QStringLiteral("Alt + Leertaste halten"), QStringLiteral("AltGr (rechte Alt-Taste) halten"),
         QStringLiteral("Hotkey: AltGr (rechte Alt-Taste) halten"), QStringLiteral("Gemeldet: Drücken und Loslassen")},
        {"GNOME 43: toggled", R::pressOnly, {}, HotkeyUse::toggled,
         QStringLiteral("Sprechen Sie – Taste drücken zum Beenden"),
         QStringLiteral("Langes Diktat – Taste drücken zum Beenden"),
         QStringLiteral("Hotkey: AltGr (rechte Alt-Taste) drücken (ein/aus)"),
         {QStringLiteral("Modifier-Taste drücken"), QStringLiteral("Tastenkombination drücken")},
         QStringLiteral("Alt + Leertaste drücken"), QStringLiteral("AltGr (rechte Alt-Taste) drücken (ein/aus)"),
         QStringLiteral("Hotkey: AltGr (rechte Alt-Taste) drücken (ein/aus)"),
         QStringLiteral("Gemeldet: nur Drücken (Umschalten)")},
        {"KDE Plasma without the portal: nothing binds", R::pressAndRelease, kdeRefusal, HotkeyUse::unbound,
         QStringLiteral("Hotkey inaktiv – über das Symbol im Infobereich beenden"),
         QStringLiteral("Hotkey inaktiv – über das Symbol im Infobereich beenden"), QStringLiteral("Hotkey: keiner"),
         {QStringLiteral("Modifier-Taste"), QStringLiteral("Tastenkombination")}, QStringLiteral("Alt + Leertaste"),
         QStringLiteral("keiner – dieser Desktop bindet den Hotkey nicht"), QStringLiteral("Hotkey: keiner"),
         QStringLiteral("Gemeldet: nichts")},
    };
    for (const Case &c : cases) {
        const std::string name = c.desktop;
        PermissionsFixture permissions;
        FakeHotkeyTrigger trigger(c.reports);
        if (!c.refusal.isEmpty())
            trigger.setRefusal(c.refusal);
        HotkeyManager manager(HotkeyConfig::defaultConfig(), trigger, permissions.manager());
        QSignalSpy useChanged(&manager, &HotkeyManager::useChanged);
        EXPECT_EQ(QCoro::waitFor(manager.start()), c.refusal.isEmpty()) << name;
        EXPECT_EQ(manager.use(), c.use) << name;
        EXPECT_EQ(useChanged.count(), 1) << name << ": the controller is told";

        const QStringList summary = manager.diagnosticsSummary().split(QStringLiteral("\n  "));
        EXPECT_EQ(summary.value(0), c.diagnosticsHotkey) << name;
        EXPECT_TRUE(summary.contains(c.diagnosticsReported)) << name << ":\n" << summary.join('\n').toStdString();
        if (c.use == HotkeyUse::unbound) {
            EXPECT_TRUE(summary.contains(QStringLiteral("Anbindung: keine – nichts bindet den Hotkey"))) << name;
            EXPECT_TRUE(summary.contains(QStringLiteral("Letzter Fehler: ") + kdeRefusal)) << name;
            EXPECT_FALSE(summary.join('\n').contains(QStringLiteral("über Test"))) << "no route to name";
        }

        // The controller publishes the manager's use; the overlay and the menu follow it.
        ShellModels models;
        models.controller.hotkeyUse = manager.use();
        models.controller.hotkeyBlocked = c.use == HotkeyUse::unbound;
        models.controller.phase = DictationPhase::recording();
        OverlayView overlay(*models.link, models.settings);
        EXPECT_EQ(overlay.content().subtitle, c.overlay) << name;
        models.controller.isLongDictation = true;
        EXPECT_EQ(overlay.content().subtitle, c.overlayLong) << name;
        StatusItemController status{*models.link, models.settings, models.windows, models.permissions};
        EXPECT_TRUE(TestSupport::waitUntil([&] { return status.menuModel().items.value(1).title == c.trayLine; }))
            << name << ": " << status.menuModel().items.value(1).title.toStdString();

        // The General tab over what the desktop's own route reports, no keyboard devices readable.
        const GeneralTabModel tab{c.reports, false, !c.refusal.isEmpty()};
        const HotkeyUse shown = tab.use(false);
        EXPECT_EQ(shown, c.use) << name;
        EXPECT_EQ(labels(GeneralTabModel::modeOptions(shown)), c.modes) << name;
        EXPECT_EQ(GeneralTabModel::comboOptions(shown).value(0).label, c.firstCombo) << name;
        EXPECT_EQ(tab.activeText(HotkeyConfig::defaultConfig(), false), c.active) << name;
    }
}

// Where the user chose to hold the key through the keyboard devices, it is held again; the menu
// follows a change of use without any other change.
TEST(HotkeyUseWords, TheKeyboardDevicesMakeItHeldAndTheMenuFollowsTheChange)
{
    const GeneralTabModel gnome{HotkeyTrigger::Reports::pressOnly, true};
    EXPECT_EQ(gnome.use(false), HotkeyUse::toggled);
    EXPECT_EQ(gnome.use(true), HotkeyUse::held);
    EXPECT_EQ(labels(GeneralTabModel::modeOptions(gnome.use(true))),
              (QStringList{QStringLiteral("Modifier-Taste halten"), QStringLiteral("Tastenkombination halten")}));

    ShellModels models;
    StatusItemController status{*models.link, models.settings, models.windows, models.permissions};
    const struct {
        HotkeyUse use;
        QString line;
    } changes[] = {
        {HotkeyUse::toggled, QStringLiteral("Hotkey: AltGr (rechte Alt-Taste) drücken (ein/aus)")},
        {HotkeyUse::held, QStringLiteral("Hotkey: AltGr (rechte Alt-Taste) halten")},
    };
    for (const auto &change : changes) {
        models.controller.hotkeyUse = change.use;
        EXPECT_TRUE(TestSupport::waitUntil([&] { return status.menuModel().items.value(1).title == change.line; }))
            << status.menuModel().items.value(1).title.toStdString();
    }
}

// The Permissions tab and the diagnostics point to holding through the keyboard devices only where
// the General tab offers that choice: where this account may read them.
TEST(HotkeyUseWords, TheReportPointsToTheKeyboardDevicesOnlyWhereTheyAreOffered)
{
    for (const bool readable : {false, true}) {
        const QString limit = DesktopRoutes::hotkeyToggleLimit(readable);
        EXPECT_TRUE(limit.startsWith(QStringLiteral("nur Umschalten"))) << limit.toStdString();
        EXPECT_EQ(limit.contains(QStringLiteral("Tastatur-Geräte (Einstellungen → Allgemein)")),
                  (GeneralTabModel{HotkeyTrigger::Reports::pressOnly, readable}.offersInputDevicesChoice()))
            << limit.toStdString();
    }
    EXPECT_EQ(DesktopRoutes::hotkeyToggleLimit(false), QStringLiteral("nur Umschalten"));
}
