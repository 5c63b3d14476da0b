#include "support/TestSupport.h"

#include "app/AppSettings.h"
#include "base/Brand.h"
#include "platform/fakes/FakeUpdater.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "shell/update/UpdateController.h"
#include "shell/update/UpdateView.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

using Stage = UpdateController::Stage;

struct ViewFixture {
    ViewFixture()
        : updates(settings, [this](UpdaterDriver &driver) {
              auto made = std::make_unique<FakeUpdater>(driver);
              updater = made.get();
              return std::unique_ptr<Updater>(std::move(made));
          })
    {
        settings.checkForUpdatesAtLaunch = false;
        updates.start();
    }

    template <typename T>
    T *child(const char *name) const
    {
        return view.findChild<T *>(QLatin1String(name));
    }
    QString text(const char *name) const { return child<QLabel>(name)->text(); }
    QString page() const
    {
        QStringList shown;
        for (const char *name : {"offer", "working", "message", "checking"})
            if (!view.findChild<QWidget *>(QLatin1String(name))->isHidden())
                shown << QLatin1String(name);
        return shown.join(QLatin1Char(','));
    }

    MemorySettingsDomain domain;
    AppSettings settings{domain};
    FakeUpdater *updater = nullptr;
    UpdateController updates;
    UpdateView view{updates};
};

TEST(UpdateView, ShowsTheTextsOfEveryStage)
{
    struct Case {
        Stage stage;
        const char *page;
        std::vector<std::pair<const char *, QString>> texts;
    };
    ViewFixture f;
    const QString current = f.updates.currentVersion();
    const std::vector<Case> cases{
        {Stage::offered(QStringLiteral("1.4"), QStringLiteral("Schneller")), "offer",
         {{"headline", QStringLiteral("Eine neue Version von ") + Brand::productName + QStringLiteral(" ist verfügbar")},
          {"versionLine", QStringLiteral("Version 1.4 – Sie haben ") + current + QStringLiteral(".")},
          {"notesTitle", QStringLiteral("Was sich ändert")}}},
        {Stage::working(QStringLiteral("Wird geladen…"), 0.5), "working",
         {{"workingLabel", QStringLiteral("Wird geladen…")},
          {"workingNote", QStringLiteral("Das Programm beendet sich dafür kurz und startet von selbst wieder. "
                                         "Ein laufendes Diktat wird vorher abgeschlossen.")}}},
        {Stage::failed(QStringLiteral("Der Server antwortet nicht.")), "message",
         {{"messageTitle", QStringLiteral("Die Prüfung ist fehlgeschlagen")},
          {"messageDetail", QStringLiteral("Der Server antwortet nicht.")}}},
        {Stage::upToDate(), "message",
         {{"messageTitle", Brand::productName + QStringLiteral(" ist aktuell")},
          {"messageDetail", QStringLiteral("Sie haben bereits Version ") + current + QStringLiteral(".")}}},
        {Stage::checking(), "checking", {{"checkingText", QStringLiteral("Suche nach einer neuen Fassung…")}}},
        // Nothing runs: no claim of a search.
        {Stage::idle(), "checking", {{"checkingText", QStringLiteral("Zurzeit läuft keine Prüfung.")}}},
    };
    for (const Case &c : cases) {
        f.updates.stage = c.stage;
        SCOPED_TRACE(c.page);
        EXPECT_EQ(f.page(), QLatin1String(c.page));
        for (const auto &[name, expected] : c.texts)
            EXPECT_EQ(f.text(name), expected) << name;
        // One window size in every stage: the window neither grows nor shrinks from one to the next.
        EXPECT_EQ(f.view.size(), QSize(460, 320));
    }
    EXPECT_EQ(f.text("caption"), QStringLiteral("AKTUALISIERUNG"));
    EXPECT_EQ(f.text("product"), Brand::productName);

    f.updates.stage = Stage::failed(QStringLiteral("x"));
    EXPECT_EQ(f.child<QLabel>("symbol")->property("symbolName").toString(), QStringLiteral("exclamationmark.triangle"));
    f.updates.stage = Stage::upToDate();
    EXPECT_EQ(f.child<QLabel>("symbol")->property("symbolName").toString(), QStringLiteral("checkmark.seal"));
}

TEST(UpdateView, TheCheckingRowTurnsOnlyWhileACheckRuns)
{
    ViewFixture f;
    f.view.show();
    f.updates.stage = Stage::checking();
    EXPECT_TRUE(f.child<QProgressBar>("spinner")->isVisible());
    EXPECT_EQ(f.child<QPushButton>("cancel")->text(), QStringLiteral("Abbrechen"));
    f.updates.stage = Stage::idle();
    EXPECT_FALSE(f.child<QProgressBar>("spinner")->isVisible());
    EXPECT_EQ(f.child<QPushButton>("cancel")->text(), QStringLiteral("Schließen"));
}

TEST(UpdateView, TheBarIsIndeterminateWithoutProgressAndFollowsItsValue)
{
    struct Case {
        std::optional<double> progress;
        int maximum;
        int value;
    };
    ViewFixture f;
    const std::vector<Case> cases{{std::nullopt, 0, -1}, {0.0, 1000, 0}, {0.5, 1000, 500}, {1.0, 1000, 1000}};
    for (const Case &c : cases) {
        f.updates.stage = Stage::working(QStringLiteral("Wird entpackt…"), c.progress);
        auto *bar = f.child<QProgressBar>("progress");
        EXPECT_EQ(bar->maximum(), c.maximum);
        if (c.maximum > 0) {
            EXPECT_EQ(bar->value(), c.value);
        }
    }
}

TEST(UpdateView, LongNotesScrollInsideTheBoxAndCannotBeEdited)
{
    ViewFixture f;
    f.view.show();
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("· Verbesserung Nummer %1 mit einer recht langen Beschreibung, die umbricht").arg(i);
    f.updates.stage = Stage::offered(QStringLiteral("1.4.0-sehr-lange-Versionsbezeichnung-ohne-Ende"), lines.join('\n'));
    auto *notes = f.child<QTextBrowser>("notes");
    EXPECT_LE(notes->height(), 170);
    EXPECT_TRUE(notes->isReadOnly());
    EXPECT_EQ(f.view.width(), UpdateView::fixedWidth);
    EXPECT_EQ(f.view.size(), QSize(460, 320));
    // The box gives way so that the buttons stay inside the window.
    auto *install = f.child<QPushButton>("install");
    ASSERT_NE(install, nullptr);
    EXPECT_LE(install->mapTo(&f.view, QPoint(0, install->height())).y(), f.view.height());
    const int longHeight = notes->height();
    f.updates.stage = Stage::offered(QStringLiteral("1.4"), QStringLiteral("Kurz"));
    EXPECT_LT(notes->height(), longHeight) << "short notes make the box shorter";
    EXPECT_EQ(f.view.size(), QSize(460, 320)) << "the window keeps its size";
}

TEST(UpdateView, ButtonsAndReturnCallTheDriver)
{
    ViewFixture f;
    f.view.show();
    std::vector<UpdateChoice> answers;
    auto offer = [&] { f.updater->driver().updateFound({QStringLiteral("1.4"), QStringLiteral("2"), QStringLiteral("1.4"), {}},
                                                       [&](UpdateChoice choice) { answers.push_back(choice); }); };

    offer();
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(answers, std::vector<UpdateChoice>{UpdateChoice::install});
    EXPECT_EQ(f.updates.stage().kind, Stage::Kind::working);

    offer();
    QTest::mouseClick(f.child<QPushButton>("later"), Qt::LeftButton);
    EXPECT_EQ(answers.back(), UpdateChoice::dismiss);
    EXPECT_EQ(f.updates.stage(), Stage::idle());

    offer();
    QTest::mouseClick(f.child<QPushButton>("install"), Qt::LeftButton);
    EXPECT_EQ(answers.back(), UpdateChoice::install);

    // In the checking row Return does nothing; in a message it closes.
    f.updates.checkForUpdates();
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(f.updates.stage(), Stage::checking());
    f.updater->driver().updateNotFound({}, {});
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(f.updates.stage(), Stage::idle());
}

} // namespace
