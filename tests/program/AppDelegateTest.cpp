// The program's start-up without a desktop (offscreen, no session bus, so the accessibility
// services are not trusted): the start lines, the order of the steps the log shows, the stores,
// and the two delayed start tasks.

#include "program/AppDelegate.h"

#include "app/AppSettings.h"
#include "app/DictationController.h"
#include "legal/LegalCorpus.h"
#include "platform/core/SettingsDomain.h"
#include "platform/fakes/FakeClock.h"
#include "shell/coordinator/WindowCoordinator.h"
#include "speech/VocabularyProvider.h"

#include "platform/fakes/MemorySettingsDomain.h"
#include "support/LogReader.h"
#include "support/ModelServer.h"
#include "support/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kPermissionPrompt = QStringLiteral("[app] Nicht berechtigt – zeige Systemdialog.");
// The delegate gives the coordinator the real card, so a due hint is shown.
const QString kMarrowHint = QStringLiteral("[marrow] Hinweis auf die Marrowgate gezeigt.");
// Automatic law updates are off in every test: a test never reaches the portal.
const QString kLawCheck = QStringLiteral("[gesetze] Selbsttätige Prüfung ist abgeschaltet.");

// The log's lines as "[category] message", in order, without time stamps.
QStringList logLines()
{
    QStringList out;
    for (const QString &line : LogReader::text().split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QStringLiteral("  ["));
        if (at >= 0)
            out << line.mid(at + 2);
    }
    return out;
}

qsizetype indexOf(const QStringList &lines, const QString &prefix)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix))
            return i;
    }
    return -1;
}

// A start loads the shared corpus and vocabulary in the background, and each writes its log line
// when it ends: an earlier start's loads end first, so that their lines stay out of a later log.
void finishBackgroundLoads()
{
    LegalCorpus::shared().loadIfNeeded();
    VocabularyProvider::shared().totalTerms();
}

class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest()
    {
        clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        AppSettings preset(domain);
        preset.updateLawsAutomatically = false;
        finishBackgroundLoads();
        LogReader::clear();
    }

    MemorySettingsDomain domain;
    FakeClock clock;
};

TEST_F(AppDelegateTest, StartUpWritesTheStartLinesAndRunsItsStepsInOrder)
{
    const struct {
        const char *name;
        bool onboardingDone;
    } cases[] = {{"first run", false}, {"later run", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemorySettingsDomain defaults;
        {
            AppSettings preset(defaults);
            preset.hasCompletedOnboarding = c.onboardingDone;
            preset.updateLawsAutomatically = false;
        }
        finishBackgroundLoads();
        LogReader::clear();
        AppDelegate delegate(defaults, clock);
        EXPECT_EQ(delegate.settings(), nullptr) << "construction makes nothing";
        delegate.start();

        EXPECT_TRUE(delegate.settings() && delegate.statistics() && delegate.controller()
                    && delegate.statusItemController() && delegate.windows() && delegate.updates()
                    && delegate.legalUpdates());
        EXPECT_EQ(delegate.settings()->installedAt(), std::optional<QDateTime>(clock.now()));

        const QStringList lines = logLines();
        ASSERT_GE(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("[app] === Start === ") + QCoreApplication::applicationFilePath());
        EXPECT_EQ(lines[1], QStringLiteral("[app] ") + AppDelegate::processLine());
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[app] PID %1, ").arg(QCoreApplication::applicationPid())));

        // Controller start (hotkey) before the permission prompt; the set-up window only while
        // onboarding is not done.
        const qsizetype hotkey = indexOf(lines, QStringLiteral("[controller] installHotkey → "));
        const qsizetype prompt = indexOf(lines, kPermissionPrompt);
        ASSERT_GE(hotkey, 2) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(prompt, hotkey);
        QWidget *onboarding = delegate.windows()->window(WindowKind::onboarding);
        EXPECT_EQ(onboarding != nullptr && onboarding->isVisible(), !c.onboardingDone);
        // Without the accessibility services the hotkey cannot run and waits for them.
        EXPECT_TRUE(delegate.controller()->hotkeyBlocked());

        // A second call changes nothing.
        AppSettings *settings = delegate.settings();
        delegate.start();
        EXPECT_EQ(delegate.settings(), settings);
        EXPECT_EQ(logLines().count(lines[0]), 1);
    }
}

TEST_F(AppDelegateTest, TheModeLocalWarmsTheModelOnceTheServerIsFound)
{
    const struct {
        CleanupMode mode;
        bool warmed;
    } cases[] = {{CleanupMode::local, true}, {CleanupMode::rules, false}, {CleanupMode::none, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        ModelServer server;
        server.listModels({QStringLiteral("qwen2.5:3b")});
        server.serve("POST", "/api/generate", {200, R"({"done":true})"});
        qputenv("QUILLMAR_MODEL_SERVER", server.endpoint().toUtf8());
        MemorySettingsDomain defaults;
        {
            AppSettings preset(defaults);
            preset.hasCompletedOnboarding = true;
            preset.updateLawsAutomatically = false;
            preset.cleanupMode = c.mode;
        }
        LogReader::clear();
        {
            AppDelegate delegate(defaults, clock);
            delegate.start();
            // Looked for in every mode.
            ASSERT_TRUE(TestSupport::waitUntil([&server] { return !server.requests("/v1/models").isEmpty(); }));
            if (c.warmed)
                ASSERT_TRUE(TestSupport::waitUntil([&server] { return !server.requests("/api/generate").isEmpty(); }));
            else // the look has answered: a warm-up would have been asked for by now
                ASSERT_TRUE(TestSupport::waitUntil([] { return LogReader::text().contains(QStringLiteral(" bereit, Modell ")); }));
        }
        qunsetenv("QUILLMAR_MODEL_SERVER");
        const QList<ModelServer::Request> warming = server.requests("/api/generate");
        EXPECT_EQ(warming.size(), c.warmed ? 1 : 0);
        if (c.warmed) {
            EXPECT_EQ(warming.first().json().value(QStringLiteral("model")).toString(), QStringLiteral("qwen2.5:3b"));
        }
        EXPECT_EQ(LogReader::text().contains(QStringLiteral("[cleanup] Lokales Modell vorgewärmt.")), c.warmed);
        EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[cleanup] Modell-Server unter ") + server.endpoint()
                                               + QStringLiteral(" bereit, Modell qwen2.5:3b.")))
            << LogReader::text().toStdString();
    }
}

// Real time: the delays are the program's own timers. A timer never fires early, so only the
// lower bounds are checked. The quitter starts first: its precise timers would be due before the
// other delegate's, so once that one's law check is seen, the quitter's tasks had their chance.
TEST_F(AppDelegateTest, TheHintComesAfterFourSecondsTheLawCheckAfterEightAndAQuitBeforeRunsNeither)
{
    // Installed a fortnight ago: the sibling-product hint is due for both delegates.
    MemorySettingsDomain quitterDomain;
    for (SettingsDomain *defaults : {static_cast<SettingsDomain *>(&domain), static_cast<SettingsDomain *>(&quitterDomain)}) {
        AppSettings preset(*defaults);
        preset.updateLawsAutomatically = false;
        preset.recordLaunch(clock.now().addDays(-15));
    }
    std::optional<AppDelegate> quitter(std::in_place, quitterDomain, clock);
    quitter->start();
    QElapsedTimer elapsed;
    elapsed.start();
    AppDelegate delegate(domain, clock);
    delegate.start();
    // Quits right after its launch: its tasks must never run.
    quitter->shutDown();
    quitter.reset();

    ASSERT_TRUE(TestSupport::waitUntil([] { return logLines().contains(kMarrowHint); }, 7s));
    EXPECT_GE(elapsed.elapsed(), AppDelegate::marrowHintDelay.count());
    EXPECT_FALSE(logLines().contains(kLawCheck)) << "the law check comes later";

    ASSERT_TRUE(TestSupport::waitUntil([] { return logLines().contains(kLawCheck); }, 7s));
    EXPECT_GE(elapsed.elapsed(), AppDelegate::lawCheckDelay.count());
    const QStringList lines = logLines();
    EXPECT_EQ(lines.count(kMarrowHint), 1) << "only the delegate still running considers the hint";
    EXPECT_EQ(lines.count(kLawCheck), 1) << "only the delegate still running checks the laws";
}

} // namespace

namespace {

TEST(AppDelegateDisplay, WithoutADisplayTheProgramSaysItNeedsADesktop)
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const struct {
        const char *name;
        const char *display;
        const char *platform;
        bool problem;
    } cases[] = {
        {"no display, no platform", "", "", true},
        {"an X display", ":7", "", false},
        {"a platform chosen by hand", "", "offscreen", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("DISPLAY", c.display);
        qputenv("QT_QPA_PLATFORM", c.platform);
        const Problem problem = AppDelegate::displayProblem();
        EXPECT_EQ(bool(problem), c.problem);
        if (problem) {
            EXPECT_TRUE(problem.reason().startsWith(QStringLiteral("Quillmar braucht einen Desktop (X11)")))
                << problem.reason().toStdString();
        }
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace
