#include "platform/fakes/FakeHotkeyTrigger.h"
#include "platform/linux/routes/DesktopRoutes.h"
#include "platform/linux/routes/HotkeyTriggersLinux.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Three routes as a desktop offers them; each test says which of them binds.
struct Routes {
    QStringList refusals{QString(), QString(), QString()};
    // Routes whose desktop answers only when the test says so.
    QList<bool> later{false, false, false};
    bool sway = true;
    bool usersChoice = false;
    // The shortcut route's desktop (GNOME) is there.
    bool shortcut = true;
    QStringList notes;
    QList<FakeHotkeyTrigger *> made;

    HotkeyTriggersLinux make()
    {
        const auto route = [this](const char *name, int index, std::function<Problem()> skip,
                                  HotkeyTrigger::Reports reports, bool instead) {
            return HotkeyTriggersLinux::Route::binding(
                QString::fromUtf8(name), std::move(skip),
                [this, index, reports]() -> std::unique_ptr<HotkeyTrigger> {
                    auto trigger = std::make_unique<FakeHotkeyTrigger>(reports);
                    trigger->setRefusal(refusals[index]);
                    if (later[index])
                        trigger->answerLater();
                    made << trigger.get();
                    return trigger;
                },
                reports, instead);
        };
        return HotkeyTriggersLinux(
            {route("sway", 0, [this] { return sway ? Problem::none() : Problem::because(QStringLiteral("kein sway")); },
                   HotkeyTrigger::Reports::pressAndRelease, false),
             route("Geräte", 1,
                   [this] { return usersChoice ? Problem::none() : Problem::because(QStringLiteral("nicht erlaubt")); },
                   HotkeyTrigger::Reports::pressAndRelease, true),
             route("Kürzel", 2,
                   [this] { return shortcut ? Problem::none() : Problem::because(QStringLiteral("kein GNOME")); },
                   HotkeyTrigger::Reports::pressOnly, false)},
            [this](const QString &line) { notes << line; });
    }
};

const TriggerHotkey altGr{{}, QStringLiteral("ISO_Level3_Shift"), 100, QStringLiteral("Diktat"), {}};

} // namespace

TEST(HotkeyTriggersLinux, TheFirstRouteThatBindsServesAndTheLogSaysWhyTheEarlierOnesDidNot)
{
    const struct {
        const char *name;
        bool sway;
        bool usersChoice;
        QString swayRefusal;
        QString chosen;
        HotkeyTrigger::Reports reports;
        HotkeyTrigger::Reports desktopReports;
        QString note;
        bool shortcut = true;
        bool desktopBindsNothing = false;
    } cases[] = {
        {"sway binds", true, false, {}, "Test", HotkeyTrigger::Reports::pressAndRelease,
         HotkeyTrigger::Reports::pressAndRelease, "Hotkey: sway"},
        {"sway refuses, the shortcut toggles", true, false, "abgelehnt", "Test", HotkeyTrigger::Reports::pressOnly,
         HotkeyTrigger::Reports::pressOnly, "Hotkey: Kürzel (sway: abgelehnt; Geräte: nicht erlaubt)"},
        {"no sway, the user's choice holds", false, true, {}, "Test", HotkeyTrigger::Reports::pressAndRelease,
         HotkeyTrigger::Reports::pressOnly, "Hotkey: Geräte (sway: kein sway)"},
        // KDE without the portal: the devices are the only hotkey there.
        {"no route of the desktop's, the user's choice holds", false, true, {}, "Test",
         HotkeyTrigger::Reports::pressAndRelease, HotkeyTrigger::Reports::pressAndRelease, "Hotkey: Geräte (sway: kein sway)",
         false, true},
    };
    for (const auto &c : cases) {
        Routes routes;
        routes.sway = c.sway;
        routes.usersChoice = c.usersChoice;
        routes.shortcut = c.shortcut;
        routes.refusals[0] = c.swayRefusal;
        HotkeyTriggersLinux trigger = routes.make();
        EXPECT_FALSE(QCoro::waitFor(trigger.start(altGr))) << c.name;
        EXPECT_TRUE(trigger.isActive()) << c.name;
        EXPECT_EQ(trigger.reports(), c.reports) << c.name;
        EXPECT_EQ(trigger.desktopReports(), c.desktopReports) << c.name;
        EXPECT_EQ(trigger.desktopBindsNothing(), c.desktopBindsNothing) << c.name;
        EXPECT_EQ(routes.notes, QStringList{c.note}) << c.name;
        EXPECT_EQ(routes.made.last()->hotkey(), altGr) << c.name;
    }
}

TEST(HotkeyTriggersLinux, ARouteIsTriedAgainAtEachStartAndTheLogSpeaksOnlyWhenTheChoiceChanges)
{
    Routes routes;
    HotkeyTriggersLinux trigger = routes.make();
    ASSERT_FALSE(QCoro::waitFor(trigger.start(altGr)));
    ASSERT_FALSE(QCoro::waitFor(trigger.start(altGr)));
    // The first route's binding was removed before the second start bound it again.
    EXPECT_EQ(routes.made.first()->transcript(), (QStringList{QStringLiteral("start(ISO_Level3_Shift)"), QStringLiteral("stop")}));
    EXPECT_EQ(routes.notes.size(), 1);

    routes.usersChoice = true;
    routes.refusals[0] = QStringLiteral("weg");
    ASSERT_FALSE(QCoro::waitFor(trigger.start(altGr)));
    EXPECT_EQ(routes.notes.last(), QStringLiteral("Hotkey: Geräte (sway: weg)"));
}

// What the user is told follows the route taken at the latest start: none before one, the new
// one after a lost registration, and why none binds once all refuse.
TEST(HotkeyTriggersLinux, TheRouteNamedIsTheOneThatBindsNow)
{
    Routes routes;
    HotkeyTriggersLinux trigger = routes.make();
    EXPECT_EQ(trigger.routeName(), QString());
    EXPECT_TRUE(trigger.unboundReason().isNone());
    EXPECT_FALSE(trigger.desktopBindsNothing()) << "nothing is known before a start";
    ASSERT_FALSE(QCoro::waitFor(trigger.start(altGr)));
    EXPECT_EQ(trigger.routeName(), QStringLiteral("sway"));
    routes.refusals[0] = QStringLiteral("weg");
    ASSERT_FALSE(QCoro::waitFor(trigger.start(altGr)));
    EXPECT_EQ(trigger.routeName(), QStringLiteral("Kürzel"));
    routes.refusals[2] = QStringLiteral("auch weg");
    ASSERT_TRUE(QCoro::waitFor(trigger.start(altGr)));
    EXPECT_EQ(trigger.routeName(), QString());
    EXPECT_TRUE(trigger.desktopBindsNothing());
    EXPECT_TRUE(trigger.unboundReason().reason().contains(QStringLiteral("Kürzel: auch weg")))
        << trigger.unboundReason().reason().toStdString();
    routes.refusals[0].clear();
    ASSERT_FALSE(QCoro::waitFor(trigger.start(altGr)));
    EXPECT_TRUE(trigger.unboundReason().isNone());
}

TEST(HotkeyTriggersLinux, NoRouteIsAProblemNamingEveryReasonAndTheChosenRoutesKeysPassThrough)
{
    Routes routes;
    routes.refusals = {QStringLiteral("a"), QString(), QStringLiteral("c")};
    HotkeyTriggersLinux none = routes.make();
    const Problem problem = QCoro::waitFor(none.start(altGr));
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem.reason().contains(QStringLiteral("sway: a; Geräte: nicht erlaubt; Kürzel: c")))
        << problem.reason().toStdString();
    EXPECT_FALSE(none.isActive());
    EXPECT_EQ(none.backendName(), QStringLiteral("noch keiner"));

    Routes binding;
    HotkeyTriggersLinux trigger = binding.make();
    ASSERT_FALSE(QCoro::waitFor(trigger.start(altGr)));
    QSignalSpy pressed(&trigger, &HotkeyTrigger::pressed);
    QSignalSpy released(&trigger, &HotkeyTrigger::released);
    QSignalSpy lost(&trigger, &HotkeyTrigger::registrationLost);
    FakeHotkeyTrigger *route = binding.made.last();
    route->press();
    route->release();
    route->lose(QStringLiteral("sway beendet"));
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(released.size(), 1);
    ASSERT_EQ(lost.size(), 1);
    EXPECT_EQ(lost.first().first().toString(), QStringLiteral("sway beendet"));

    // A stopped route reports nothing more.
    trigger.stop();
    route->press();
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_FALSE(trigger.isActive());
}

// The desktop answers later: a stop or a newer start meanwhile wins, and what the late answer
// bound is dropped instead of taken.
TEST(HotkeyTriggersLinux, AStopOrANewerStartWinsOverAStartTheDesktopHasNotAnswered)
{
    {
        Routes routes;
        routes.later[0] = true;
        HotkeyTriggersLinux trigger = routes.make();
        QCoro::Task<Problem> first = trigger.start(altGr);
        ASSERT_TRUE(routes.made.last()->isAnswerPending());
        trigger.stop();
        ASSERT_TRUE(routes.made.last()->answer());
        const Problem overtaken = QCoro::waitFor(first);
        EXPECT_TRUE(overtaken);
        EXPECT_FALSE(trigger.isActive());
        EXPECT_EQ(trigger.routeName(), QString());
        EXPECT_TRUE(routes.notes.isEmpty()) << "no choice was made";
    }
    {
        Routes routes;
        routes.later[0] = true;
        HotkeyTriggersLinux trigger = routes.make();
        QCoro::Task<Problem> first = trigger.start(altGr);
        FakeHotkeyTrigger *late = routes.made.last();
        routes.later[0] = false;
        routes.refusals[0] = QStringLiteral("weg");
        ASSERT_FALSE(QCoro::waitFor(trigger.start(altGr)));
        EXPECT_EQ(trigger.routeName(), QStringLiteral("Kürzel"));
        ASSERT_TRUE(late->answer());
        EXPECT_TRUE(QCoro::waitFor(first)) << "the earlier start gives way";
        EXPECT_EQ(trigger.routeName(), QStringLiteral("Kürzel")) << "the newer choice stays";
        EXPECT_TRUE(trigger.isActive());
        EXPECT_EQ(routes.notes, QStringList{QStringLiteral("Hotkey: Kürzel (sway: weg; Geräte: nicht erlaubt)")});
    }
}

namespace {

// The desktop's real table, each route's backend a double that binds unless told otherwise.
struct DesktopTable {
    DesktopRoutes::Session session;
    QString portalRefusal = QStringLiteral("Das Tastenkürzel-Portal ist nicht verfügbar: No such interface");
    QStringList made;
    QStringList notes;

    HotkeyTriggersLinux make()
    {
        const auto fake = [this](QString name, QString refusal, HotkeyTrigger::Reports reports) {
            return [this, name, refusal, reports]() -> std::unique_ptr<HotkeyTrigger> {
                made << name;
                auto trigger = std::make_unique<FakeHotkeyTrigger>(reports);
                trigger->setRefusal(refusal);
                return trigger;
            };
        };
        using R = HotkeyTrigger::Reports;
        DesktopRoutes::HotkeyMakers makers{fake(QStringLiteral("sway"), {}, R::pressAndRelease),
                                           fake(QStringLiteral("portal"), portalRefusal, R::pressAndRelease),
                                           fake(QStringLiteral("devices"), {}, R::pressAndRelease),
                                           fake(QStringLiteral("gnome"), {}, R::pressOnly)};
        return HotkeyTriggersLinux(DesktopRoutes::hotkeyRoutes(session, [] { return false; }, std::move(makers)),
                                   [this](const QString &line) { notes << line; });
    }
};

} // namespace

// Nothing but GNOME's shell runs GNOME's custom shortcuts: written on KDE, the setting would
// look bound and never fire.
TEST(HotkeyTriggersLinux, GnomesShortcutIsOfferedOnlyWhereGnomeRuns)
{
    const struct {
        const char *name;
        const char *currentDesktop;
        bool sway;
        QString chosen;
        QStringList made;
    } cases[] = {
        {"KDE without the GlobalShortcuts portal", "KDE", false, {}, {QStringLiteral("portal")}},
        {"GNOME 43", "GNOME", false, QStringLiteral("GNOME-Tastenkürzel"), {QStringLiteral("portal"), QStringLiteral("gnome")}},
        {"Ubuntu's GNOME", "ubuntu:GNOME", false, QStringLiteral("GNOME-Tastenkürzel"),
         {QStringLiteral("portal"), QStringLiteral("gnome")}},
        {"sway", "sway", true, QStringLiteral("sway-IPC"), {QStringLiteral("sway")}},
        {"a desktop that names none", "", false, {}, {QStringLiteral("portal")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DesktopTable table;
        table.session = {true, QString::fromUtf8(c.currentDesktop),
                         SwaySession(c.sway ? QStringLiteral("sway-ipc.sock") : QString())};
        HotkeyTriggersLinux trigger = table.make();
        const Problem problem = QCoro::waitFor(trigger.start(altGr));
        EXPECT_EQ(trigger.routeName(), c.chosen);
        EXPECT_EQ(table.made, c.made) << "the backends made";
        if (!c.chosen.isEmpty()) {
            EXPECT_FALSE(problem);
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_FALSE(trigger.isActive());
        ASSERT_EQ(table.notes.size(), 1);
        EXPECT_TRUE(table.notes.first().startsWith(QStringLiteral("Hotkey: keiner – Dieser Desktop bindet den Hotkey nicht (")))
            << table.notes.first().toStdString();
        EXPECT_TRUE(problem.reason().contains(QStringLiteral("GNOME-Tastenkürzel: kein GNOME (XDG_CURRENT_DESKTOP=")))
            << problem.reason().toStdString();
    }
}
