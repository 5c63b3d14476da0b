#include "support/TestSupport.h"

#include "support/LogReader.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "platform/core/SettingsDomain.h"
#include "platform/fakes/FakeUpdater.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "shell/update/UpdateController.h"

#include <gtest/gtest.h>

namespace {

using Stage = UpdateController::Stage;

// The driver over the fake updater, with its window requests counted.
struct Driver {
    explicit Driver(bool withUpdater = true)
        : updates(settings, withUpdater ? UpdaterMaker([this](UpdaterDriver &driver) {
                                              auto made = std::make_unique<FakeUpdater>(driver);
                                              made->startError = startError;
                                              updater = made.get();
                                              return std::unique_ptr<Updater>(std::move(made));
                                          })
                                        : UpdaterMaker())
    {
        presenting = updates.presentRequested.subscribe([this] { windows << QStringLiteral("present"); });
        dismissing = updates.dismissRequested.subscribe([this] { windows << QStringLiteral("hide"); });
    }

    UpdaterDriver &framework() { return updater->driver(); }
    // A counter that records every call of a closure handed to the driver.
    UpdaterDriver::Action counted(int &calls)
    {
        return [&calls] { ++calls; };
    }

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    Problem startError;
    FakeUpdater *updater = nullptr;
    UpdateController updates;
    QStringList windows;
    Subscription presenting;
    Subscription dismissing;
};

UpdateItem item(const QString &displayVersion, std::optional<QString> description = std::nullopt)
{
    return {displayVersion, QStringLiteral("42"), displayVersion, std::move(description)};
}

TEST(UpdateController, WithoutAnUpdaterStartOnlyLogsAndTheMenuSaysUpdatesAreUnavailable)
{
    Driver driver(false);
    LogReader::clear();
    driver.updates.start();
    EXPECT_EQ(LogReader::messages(QStringLiteral("update")),
              QStringList{QStringLiteral("Aktualisierung nicht startbar: Kein Aktualisierungsdienst vorhanden.")});
    EXPECT_TRUE(driver.windows.isEmpty());
    EXPECT_EQ(driver.updates.stage(), Stage::idle());
    // The build's version, never an invented one.
    EXPECT_EQ(driver.updates.currentVersion(), Brand::version());

    driver.updates.checkForUpdates();
    EXPECT_EQ(driver.updates.stage(), Stage::failed(QStringLiteral("Die Aktualisierung ist auf diesem Rechner nicht verfügbar. "
                                                                   "Kein Aktualisierungsdienst vorhanden.")));
    EXPECT_EQ(driver.windows, QStringList{QStringLiteral("present")});
}

TEST(UpdateController, AnUpdaterThatCannotStartIsLoggedWithItsReasonAndKeptNot)
{
    Driver driver;
    driver.startError = Problem::because(QStringLiteral("Das Programm läuft nicht aus einer installierten Kopie."));
    LogReader::clear();
    driver.updates.start();
    EXPECT_EQ(LogReader::messages(QStringLiteral("update")),
              QStringList{QStringLiteral("Aktualisierung nicht startbar: Das Programm läuft nicht aus einer installierten Kopie.")});
    EXPECT_FALSE(driver.updates.hasUpdater());
    EXPECT_TRUE(driver.windows.isEmpty());

    // The window says why, not only that it cannot.
    driver.updates.checkForUpdates();
    EXPECT_EQ(driver.updates.stage(), Stage::failed(QStringLiteral("Die Aktualisierung ist auf diesem Rechner nicht verfügbar. "
                                                                   "Das Programm läuft nicht aus einer installierten Kopie.")));
}

TEST(UpdateController, StartAppliesTheLaunchSettingAndFollowsItsChanges)
{
    for (const bool atLaunch : {true, false}) {
        Driver driver;
        driver.settings.checkForUpdatesAtLaunch = atLaunch;
        LogReader::clear();
        driver.updates.start();
        ASSERT_NE(driver.updater, nullptr);
        QStringList expected{QStringLiteral("start"), QStringLiteral("automaticChecks(%1)").arg(atLaunch ? "true" : "false")};
        if (atLaunch)
            expected << QStringLiteral("checkInBackground");
        EXPECT_EQ(driver.updater->transcript, expected);
        EXPECT_EQ(LogReader::messages(QStringLiteral("update")),
                  QStringList{atLaunch ? QStringLiteral("Prüfe auf eine neue Fassung…")
                                       : QStringLiteral("Prüfung beim Start ist abgeschaltet.")});

        driver.settings.checkForUpdatesAtLaunch = !atLaunch;
        EXPECT_EQ(driver.updater->automaticChecks, !atLaunch);
        driver.settings.checkForUpdatesAtLaunch = atLaunch;
        EXPECT_EQ(driver.updater->automaticChecks, atLaunch);

        int replies = 0;
        driver.framework().permissionRequested([&](bool automatic) {
            ++replies;
            EXPECT_EQ(automatic, atLaunch);
        });
        EXPECT_EQ(replies, 1);
    }
}

TEST(UpdateController, TheMenuItemWhileAnUpdateRunsOnlyBringsTheWindowForward)
{
    Driver driver;
    driver.settings.checkForUpdatesAtLaunch = false;
    driver.updates.start();
    driver.updater->transcript.clear();

    driver.updates.checkForUpdates();
    EXPECT_EQ(driver.updates.stage(), Stage::checking());
    EXPECT_EQ(driver.updater->transcript, QStringList{QStringLiteral("checkOnUsersBehalf")});

    driver.updater->inProgress = true;
    driver.framework().downloadBegan({});
    driver.windows.clear();
    driver.updates.checkForUpdates();
    EXPECT_EQ(driver.windows, QStringList{QStringLiteral("present")});
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird geladen…")));
    EXPECT_EQ(driver.updater->transcript, QStringList{QStringLiteral("checkOnUsersBehalf")});
}

// A user-started check through an install, every report of the framework in its order.
TEST(UpdateController, AUserStartedUpdateRunsEveryStageInOrder)
{
    Driver driver;
    driver.settings.checkForUpdatesAtLaunch = false;
    driver.updates.start();
    driver.updates.checkForUpdates();
    UpdaterDriver &framework = driver.framework();

    int cancelled = 0;
    framework.userInitiatedCheckBegan(driver.counted(cancelled));
    EXPECT_EQ(driver.updates.stage(), Stage::checking());

    std::vector<UpdateChoice> answers;
    LogReader::clear();
    framework.updateFound(item(QStringLiteral("1.4"), QStringLiteral("<p>Schneller</p>")),
                          [&](UpdateChoice choice) { answers.push_back(choice); });
    EXPECT_EQ(driver.updates.stage(), Stage::offered(QStringLiteral("1.4"), QStringLiteral("Schneller")));
    EXPECT_EQ(LogReader::messages(QStringLiteral("update")), QStringList{QStringLiteral("Neue Fassung 1.4 gefunden.")});
    framework.releaseNotesLoaded();
    framework.releaseNotesFailed(QStringLiteral("Zeitüberschreitung"));
    EXPECT_EQ(LogReader::messages(QStringLiteral("update")).last(),
              QStringLiteral("Release-Notes nicht ladbar: Zeitüberschreitung"));
    EXPECT_EQ(driver.updates.stage().kind, Stage::Kind::offered);

    driver.updates.installNow();
    driver.updates.installNow();
    EXPECT_EQ(answers, std::vector<UpdateChoice>{UpdateChoice::install});
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird geladen…")));

    int downloadCancelled = 0;
    framework.downloadBegan(driver.counted(downloadCancelled));
    framework.downloadReceived(100);
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird geladen…")))
        << "without a known length, data is only counted";
    framework.downloadLengthKnown(400);
    framework.downloadReceived(100);
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird geladen…"), 0.5));
    framework.downloadReceived(1000);
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird geladen…"), 1.0));

    framework.extractionBegan();
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird entpackt…"), 0.0));
    framework.extractionProgress(0.25);
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird entpackt…"), 0.25));
    // Extraction cannot be cancelled: dismissing now calls neither cancellation.
    driver.updates.dismiss();
    EXPECT_EQ(downloadCancelled, 0);
    EXPECT_EQ(cancelled, 0);
    framework.extractionProgress(1.0);

    std::vector<UpdateChoice> ready;
    framework.readyToInstall([&](UpdateChoice choice) {
        EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird installiert…")));
        ready.push_back(choice);
    });
    EXPECT_EQ(ready, std::vector<UpdateChoice>{UpdateChoice::install});

    int retries = 0;
    framework.installing(false, driver.counted(retries));
    EXPECT_EQ(retries, 1);
    framework.installing(true, driver.counted(retries));
    EXPECT_EQ(retries, 1) << "a terminated program is not asked again";
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird installiert – das Programm startet gleich neu.")));

    // The end of the interaction leaves a running installation on screen.
    driver.windows.clear();
    framework.interactionEnded();
    EXPECT_EQ(driver.updates.stage().kind, Stage::Kind::working);
    EXPECT_TRUE(driver.windows.isEmpty());

    int acknowledged = 0;
    framework.installedAndRelaunched(driver.counted(acknowledged));
    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(driver.updates.stage(), Stage::idle());
    EXPECT_EQ(driver.windows, QStringList{QStringLiteral("hide")});
}

TEST(UpdateController, ANewerOfferReplacesThePendingReplyUnansweredAndDismissAnswersOnce)
{
    Driver driver;
    driver.updates.start();
    std::vector<QString> answers;
    auto reply = [&](const char *name) {
        return [&answers, name](UpdateChoice choice) {
            answers.push_back(QLatin1String(name) + (choice == UpdateChoice::install ? QStringLiteral(":install")
                                                                                      : QStringLiteral(":dismiss")));
        };
    };
    driver.framework().updateFound(item(QStringLiteral("1.4")), reply("first"));
    driver.framework().updateFound(item(QStringLiteral("1.5")), reply("second"));
    EXPECT_EQ(driver.updates.stage().version, QStringLiteral("1.5"));
    driver.updates.installNow();
    EXPECT_EQ(answers, std::vector<QString>{QStringLiteral("second:install")});

    driver.framework().updateFound(item(QStringLiteral("1.6")), reply("third"));
    int cancelled = 0;
    driver.framework().userInitiatedCheckBegan(driver.counted(cancelled));
    driver.windows.clear();
    driver.updates.dismiss();
    driver.updates.dismiss();
    EXPECT_EQ(answers, (std::vector<QString>{QStringLiteral("second:install"), QStringLiteral("third:dismiss")}));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(driver.updates.stage(), Stage::idle());
    EXPECT_EQ(driver.windows, (QStringList{QStringLiteral("hide"), QStringLiteral("hide")}));

    // The framework's end drops what is pending without calling it.
    driver.framework().updateFound(item(QStringLiteral("1.7")), reply("fourth"));
    driver.framework().interactionEnded();
    driver.updates.installNow();
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(driver.updates.stage(), Stage::idle());
}

TEST(UpdateController, ANewDownloadResetsBothCounters)
{
    Driver driver;
    driver.updates.start();
    driver.framework().downloadBegan({});
    driver.framework().downloadLengthKnown(100);
    driver.framework().downloadReceived(90);
    driver.framework().downloadBegan({});
    driver.framework().downloadReceived(10);
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird geladen…")));
    driver.framework().downloadLengthKnown(100);
    driver.framework().downloadReceived(10);
    EXPECT_EQ(driver.updates.stage(), Stage::working(QStringLiteral("Wird geladen…"), 0.2));
}

// Nothing found and errors: shown to a user who asked, quiet otherwise; the acknowledgement first.
TEST(UpdateController, OutcomesReachTheUserOnlyWhenTheyAskedOrChoseToInstall)
{
    struct Case {
        const char *name;
        bool userStarted;
        bool chosenInstall;
        bool error;
        Stage expected;
        QString window;
    };
    const QString reason = QStringLiteral("Die Signatur des Archivs stimmt nicht.");
    const std::vector<Case> cases{
        {"background, nothing found", false, false, false, Stage::idle(), QStringLiteral("hide")},
        {"background, error", false, false, true, Stage::idle(), QStringLiteral("hide")},
        {"user, nothing found", true, false, false, Stage::upToDate(), QStringLiteral("present")},
        {"user, error", true, false, true, Stage::failed(reason), QStringLiteral("present")},
        // The update a background check found, chosen for install, fails later: the user sees it.
        {"background offer installed, error", false, true, true, Stage::failed(reason), QStringLiteral("present")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Driver driver;
        driver.settings.checkForUpdatesAtLaunch = true;
        driver.updates.start();
        if (c.userStarted)
            driver.updates.checkForUpdates();
        if (c.chosenInstall) {
            driver.framework().updateFound(item(QStringLiteral("1.4")), [](UpdateChoice) {});
            driver.updates.installNow();
        }
        driver.windows.clear();
        LogReader::clear();
        int acknowledged = 0;
        auto acknowledge = [&] {
            EXPECT_EQ(driver.windows.size(), 0) << "acknowledged before anything else";
            ++acknowledged;
        };
        if (c.error)
            driver.framework().updaterFailed(reason, acknowledge);
        else
            driver.framework().updateNotFound(QStringLiteral("kein Eintrag"), acknowledge);
        EXPECT_EQ(acknowledged, 1);
        EXPECT_EQ(driver.updates.stage(), c.expected);
        EXPECT_EQ(driver.windows, QStringList{c.window});
        if (c.error) {
            EXPECT_EQ(LogReader::messages(QStringLiteral("update")), QStringList{QStringLiteral("Fehler: ") + reason});
        }
    }
}

TEST(UpdateController, PresentAndTheEndOfTheInteractionOutsideWork)
{
    Driver driver;
    driver.updates.start();
    driver.framework().bringForward();
    EXPECT_EQ(driver.windows, QStringList{QStringLiteral("present")});
    driver.updates.checkForUpdates();
    driver.framework().updateNotFound({}, {});
    driver.windows.clear();
    driver.framework().interactionEnded();
    EXPECT_EQ(driver.updates.stage(), Stage::idle());
    EXPECT_EQ(driver.windows, QStringList{QStringLiteral("hide")});
}

TEST(UpdateController, PlainNotesFromHTML)
{
    struct Case {
        const char *name;
        QString html;
        QString expected;
    };
    const QString none = QStringLiteral("Für diese Fassung liegen keine Anmerkungen vor.");
    const std::vector<Case> cases{
        {"empty", QString(), none},
        {"only tags and blanks", QStringLiteral("<p> </p><div>\t</div><br/>"), none},
        {"paragraph and list",
         QStringLiteral("<p>Neu &amp; besser</p><ul><li>Schneller</li><LI>Leiser</LI></ul>"),
         QStringLiteral("Neu & besser\n\u00B7 Schneller\n\u00B7 Leiser")},
        {"a blank item keeps its dot", QStringLiteral("<ul><li> </li></ul>"), QStringLiteral("\u00B7")},
        {"line breaks of every spelling", QStringLiteral("eins<br>zwei<BR />drei<br/>vier"),
         QStringLiteral("eins\nzwei\ndrei\nvier")},
        {"entities", QStringLiteral("&lt;b&gt; &quot;x&quot; &#39;y&#39;&nbsp;z"), QStringLiteral("<b> \"x\" 'y' z")},
        // An escaped entity stays an entity: the ampersand is decoded last.
        {"escaped entity", QStringLiteral("&amp;lt;p&amp;gt;"), QStringLiteral("&lt;p&gt;")},
        {"CR LF line ends", QStringLiteral("<p>eins</p>\r\n<p>zwei</p>\r\n"), QStringLiteral("eins\nzwei")},
        {"entities are case-sensitive", QStringLiteral("&AMP; &Lt;"), QStringLiteral("&AMP; &Lt;")},
        {"many entities", QStringLiteral("&amp;").repeated(100'000) + QStringLiteral("&lt;&amp;gt;"),
         QString(100'000, QLatin1Char('&')) + QStringLiteral("<&gt;")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateController::plainNotes(c.html), c.expected) << c.name;
}

} // namespace
