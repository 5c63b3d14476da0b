#include "support/TestSupport.h"

#include "ShellFixture.h"

#include "shell/panels/OverlayMetrics.h"
#include "shell/overlay/OverlayView.h"
#include "shell/style/QtColor.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

const QString wordProcessor = QStringLiteral("Textverarbeitung");

class OverlayViewTest : public ::testing::Test {
protected:
    ShellModels models;
    FakeDictationController &controller = models.controller;
    OverlayView view{*models.link, models.settings};

    QLabel *label(const char *name) const { return view.findChild<QLabel *>(QLatin1String(name)); }
    bool shown(const char *name) const
    {
        auto *widget = view.findChild<QWidget *>(QLatin1String(name));
        return widget && !widget->isHidden();
    }

    void recordInto(const QString &app)
    {
        DictationContext context;
        context.appName = app;
        context.field = DictationContext::FieldKind::multiLine;
        controller.context = context;
        controller.phase = DictationPhase::recording();
    }
};

TEST_F(OverlayViewTest, ShowsEachPhasesTitleSubtitleSymbolAndAccent)
{
    struct Case {
        const char *name;
        DictationPhase phase;
        QString title;
        QString subtitle;
        QString symbol;
        Brand::Color accent;
        // No text came of the recording, which went to the rescue folder.
        bool recordingRescued = false;
    };
    const Case cases[] = {
        {"idle", DictationPhase::idle(), "Bereit", "Bereit", "mic", Brand::primary},
        {"recording", DictationPhase::recording(), "Aufnehmen", "Sprechen Sie – Taste loslassen zum Beenden", "mic.fill",
         Brand::recording},
        {"transcribing", DictationPhase::transcribing(), "Transkribieren", "Erkennung wird abgeschlossen", "waveform",
         Brand::primary},
        {"enhancing", DictationPhase::enhancing(), "Nachbearbeiten", "Feinschliff durch das Sprachmodell", "sparkles",
         Brand::primary},
        {"inserting", DictationPhase::inserting(), "Einfügen", "Text wird eingesetzt", "text.cursor", Brand::success},
        {"notice", DictationPhase::notice(QStringLiteral("Nichts erkannt.")), "Nichts erkannt.",
         "Es wurde nichts aufgenommen", "info.circle", Brand::primary},
        {"error", DictationPhase::error(QStringLiteral("Mikrofon fehlt.")), "Mikrofon fehlt.", "Bitte erneut versuchen",
         "exclamationmark.triangle", Brand::warning},
        // Trying again cannot help without a recognizer: the subtitle points at the title's advice.
        {"no recognizer",
         DictationPhase::error(QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.")),
         "Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.", "Erst einen Erkenner installieren",
         "exclamationmark.triangle", Brand::warning},
        // Where the speech is matters more than a second try.
        {"too slow, the recording kept", DictationPhase::error(QStringLiteral("Die Erkennung hat zu lange gebraucht")),
         "Die Erkennung hat zu lange gebraucht", "Die Aufnahme liegt im Rettungsordner", "exclamationmark.triangle",
         Brand::warning, true},
        {"failed, the recording kept", DictationPhase::error(QStringLiteral("Transkription fehlgeschlagen: Modell abgestürzt")),
         "Transkription fehlgeschlagen: Modell abgestürzt", "Die Aufnahme liegt im Rettungsordner",
         "exclamationmark.triangle", Brand::warning, true},
    };
    for (const Case &c : cases) {
        controller.recordingRescued = c.recordingRescued;
        controller.phase = c.phase;
        EXPECT_EQ(label("title")->text(), c.title) << c.name;
        EXPECT_EQ(label("subtitle")->text(), c.subtitle) << c.name;
        EXPECT_EQ(view.content().symbolName, c.symbol) << c.name;
        EXPECT_EQ(view.content().accent, c.accent) << c.name;
        const QColor titleColour = label("title")->palette().color(QPalette::WindowText);
        EXPECT_EQ(titleColour == toQColor(Brand::warning), c.phase.kind() == DictationPhase::Kind::error) << c.name;
    }
}

// Without a hotkey (no route of this desktop binds it) the dictation started from the menu does
// not end with a key: the overlay says where it ends.
TEST_F(OverlayViewTest, WithoutAHotkeyTheRecordingSaysWhereItEnds)
{
    controller.hotkeyBlocked = true;
    controller.phase = DictationPhase::recording();
    EXPECT_EQ(label("subtitle")->text(), QStringLiteral("Hotkey inaktiv – über das Symbol im Infobereich beenden"));
    controller.isLongDictation = true;
    EXPECT_EQ(label("subtitle")->text(), QStringLiteral("Hotkey inaktiv – über das Symbol im Infobereich beenden"));
    controller.isLongDictation = false;
    controller.hotkeyBlocked = false;
    EXPECT_EQ(label("subtitle")->text(), QStringLiteral("Sprechen Sie – Taste loslassen zum Beenden"));
}

TEST_F(OverlayViewTest, BadgeMeterAndTimeOnlyWhileRecording)
{
    recordInto(wordProcessor);
    controller.elapsedDescription = QStringLiteral("0:07");
    controller.recordedSeconds = 7.2;
    EXPECT_TRUE(shown("targetBadge"));
    EXPECT_EQ(label("targetBadge")->text(), wordProcessor);
    EXPECT_TRUE(shown("levelMeter"));
    EXPECT_TRUE(shown("elapsed"));
    EXPECT_EQ(label("elapsed")->text(), QStringLiteral("0:07"));

    for (const DictationPhase &phase : {DictationPhase::transcribing(), DictationPhase::inserting(), DictationPhase::idle(),
                                        DictationPhase::error(QStringLiteral("x"))}) {
        controller.phase = phase;
        EXPECT_FALSE(shown("targetBadge")) << phase.statusText().toStdString();
        EXPECT_FALSE(shown("levelMeter")) << phase.statusText().toStdString();
        EXPECT_FALSE(shown("elapsed")) << phase.statusText().toStdString();
    }
}

// The time follows the recording's clock on the overlay's own ticks, not only when the controller
// publishes a new text: it turns within a tick of each full second.
TEST_F(OverlayViewTest, ElapsedTimeFollowsTheRecordingsClockOnEveryTick)
{
    recordInto(wordProcessor);
    const struct {
        double seconds;
        const char *shown;
    } steps[] = {{0.4, "0:00"}, {1.02, "0:01"}, {59.99, "0:59"}, {61.5, "1:01"}, {600.0, "10:00"}};
    for (const auto &step : steps) {
        controller.recordedSeconds = step.seconds;
        EXPECT_TRUE(TestSupport::waitUntil([&] { return label("elapsed")->text() == QString::fromUtf8(step.shown); }))
            << step.seconds << " → " << label("elapsed")->text().toStdString();
    }
    EXPECT_EQ(controller.elapsedDescription(), QStringLiteral("0:00")) << "nothing published meanwhile";
}

TEST_F(OverlayViewTest, NoBadgeWithoutACapturedContext)
{
    controller.phase = DictationPhase::recording();
    EXPECT_FALSE(shown("targetBadge"));
}

TEST_F(OverlayViewTest, LevelMeterFollowsTheSettingAndNeverDrawsNarrowerThanTwo)
{
    controller.phase = DictationPhase::recording();
    struct Case {
        float level;
        double fill;
        QString spoken;
    };
    const Case cases[] = {
        {0.0f, 2.0, "0 Prozent"},
        {0.03125f, 2.0, "3 Prozent"},
        {0.5f, 23.0, "50 Prozent"},
        {0.999f, 45.954, "99 Prozent"},
        {1.0f, 46.0, "100 Prozent"},
    };
    for (const Case &c : cases) {
        controller.inputLevel = c.level;
        EXPECT_NEAR(view.content().meterFill, c.fill, 1e-3) << c.level;
        EXPECT_EQ(view.content().meterAccessibleValue, c.spoken) << c.level;
    }

    models.settings.showLevelMeter = false;
    EXPECT_FALSE(shown("levelMeter"));
    EXPECT_TRUE(shown("elapsed"));
    models.settings.showLevelMeter = true;
    EXPECT_TRUE(shown("levelMeter"));
}

TEST_F(OverlayViewTest, TheLevelMeterGlidesToEachNewLevelInsteadOfJumping)
{
    view.show();
    controller.phase = DictationPhase::recording();
    controller.inputLevel = 0.0f;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view.meterFillDrawn() == view.content().meterFill; }));
    const double before = view.meterFillDrawn();
    for (const float level : {1.0f, 0.5f}) {
        SCOPED_TRACE(level);
        controller.inputLevel = level;
        const double target = view.content().meterFill;
        ASSERT_NE(target, before);
        // Drawn where it was a moment ago, then on its way, then at the new level.
        EXPECT_NE(view.meterFillDrawn(), target);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return view.meterFillDrawn() == target; }));
    }
}

TEST_F(OverlayViewTest, LiveTextTurnsTheSubtitleIntoTheStyleLineUnlessTheDictationIsLong)
{
    controller.effectiveStyle = EffectiveStyle{WritingStyle::brief, true, QStringLiteral("Profil Mail"), false};
    recordInto(wordProcessor);
    EXPECT_FALSE(shown("liveSection"));

    controller.livePartialText = QStringLiteral("sehr geehrte damen");
    EXPECT_EQ(label("subtitle")->text(), displayName(WritingStyle::brief) + QStringLiteral(" · Profil Mail"));
    EXPECT_TRUE(shown("liveSection"));
    EXPECT_EQ(label("liveText")->text(), QStringLiteral("sehr geehrte damen"));

    controller.isLongDictation = true;
    EXPECT_EQ(label("subtitle")->text(), QStringLiteral("Langes Diktat – Taste loslassen zum Beenden"));
    EXPECT_EQ(label("elapsed")->palette().color(QPalette::WindowText), toQColor(Brand::warning));

    // After recording the live text stays while the phase is not idle.
    controller.phase = DictationPhase::transcribing();
    EXPECT_TRUE(shown("liveSection"));
    EXPECT_FALSE(shown("targetBadge"));
    controller.phase = DictationPhase::idle();
    EXPECT_FALSE(shown("liveSection"));
}

TEST_F(OverlayViewTest, AFallbackOfThePolishIsSaidWhileTheTextGoesIn)
{
    const QString line = QStringLiteral("Ohne Sprachmodell bereinigt – Grund im Protokoll");
    controller.polishFallbackLine = line;
    controller.phase = DictationPhase::enhancing();
    EXPECT_EQ(label("subtitle")->text(), QStringLiteral("Feinschliff durch das Sprachmodell"));
    controller.phase = DictationPhase::inserting();
    EXPECT_EQ(label("subtitle")->text(), line);
    controller.polishFallbackLine = QString();
    EXPECT_EQ(label("subtitle")->text(), QStringLiteral("Text wird eingesetzt"));
}

TEST_F(OverlayViewTest, PulsesOnlyWhileRecording)
{
    view.show();
    controller.phase = DictationPhase::recording();
    EXPECT_TRUE(view.content().pulsing);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return view.indicatorScale() > 1.05; }));
    controller.phase = DictationPhase::transcribing();
    EXPECT_FALSE(view.content().pulsing);
    EXPECT_DOUBLE_EQ(view.indicatorScale(), 1.0);
}

TEST_F(OverlayViewTest, KeepsItsWidthAndGrowsWithTheLiveText)
{
    view.show();
    recordInto(wordProcessor);
    view.adjustSize();
    const int compact = view.height();
    EXPECT_EQ(view.width(), OverlayMetrics::width);
    controller.livePartialText = QStringLiteral("ein paar worte");
    view.adjustSize();
    EXPECT_EQ(view.width(), OverlayMetrics::width);
    EXPECT_GT(view.height(), compact + OverlayMetrics::liveTextHeight);
}

TEST_F(OverlayViewTest, LiveTextKeepsTheNewestWordsInView)
{
    view.show();
    recordInto(wordProcessor);
    QString text;
    for (int sentence = 0; sentence < 12; ++sentence)
        text += QStringLiteral("Das ist der Satz Nummer %1 des Diktats. ").arg(sentence);
    controller.livePartialText = text;
    auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("liveScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->height(), OverlayMetrics::liveTextHeight);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return scroll->verticalScrollBar()->value() == scroll->verticalScrollBar()->maximum(); }));
}

TEST_F(OverlayViewTest, OutlivesItsController)
{
    auto controller = std::make_unique<FakeDictationController>();
    auto link = makeDictationControllerLink(*controller);
    OverlayView orphan(*link, models.settings);
    controller->phase = DictationPhase::recording();
    link.reset();
    controller.reset();
    // Still drawable, showing the last state it was given.
    models.settings.showLevelMeter = false;
    EXPECT_EQ(orphan.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Aufnehmen"));
}

} // namespace
