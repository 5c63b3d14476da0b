#include "app/AppSettings.h"
#include "app/DictationController.h"
#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "app/Notifier.h"
#include "app/UsageStatistics.h"
#include "app/WindowCoordinating.h"
#include "audio/AudioRecorder.h"
#include "base/DiagnosticsLog.h"
#include "legal/LegalCorpus.h"
#include "platform/core/SettingsDomain.h"
#include "platform/fakes/FakeAccessibility.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/fakes/FakeAudioFiles.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeInputDevices.h"
#include "platform/fakes/FakeKeyEventTap.h"
#include "platform/fakes/FakeLanguageModel.h"
#include "platform/fakes/FakeNotifications.h"
#include "platform/fakes/FakePermissions.h"
#include "platform/fakes/FakeSessionEvents.h"
#include "platform/fakes/FakeSystemSounds.h"
#include "platform/fakes/FakeWorkspace.h"
#include "platform/fakes/MemorySettingsDomain.h"
#include "platform/linux/model/LanguageModelHttp.h"
#include "platform/services/SessionEvents.h"
#include "platform/services/SystemSounds.h"
#include "speech/StreamingTranscriber.h"
#include "system/CorrectionWatcher.h"
#include "system/PermissionsManager.h"

#include "support/LogReader.h"
#include "support/ModelServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

using namespace std::chrono_literals;

void PrintTo(const DictationPhase &phase, std::ostream *os)
{
    *os << phase.statusText().toStdString();
}

namespace {

// A recognizer whose final text the test decides; finish() waits until the text is given.
class ScriptedTranscriber final : public StreamingTranscriber {
    Q_OBJECT
public:
    void setContextualStrings(QStringList strings) override { m_strings = std::move(strings); }
    QStringList contextualStrings() const override { return m_strings; }
    void begin(const QLocale &locale, bool) override
    {
        if (beginError)
            throw TranscriptionError::unavailable(*beginError);
        beganWith = locale;
    }
    void append(const AudioBuffer &) override { ++buffers; }
    QCoro::Task<QString> finish() override
    {
        while (!m_final)
            co_await qCoro(this, &ScriptedTranscriber::finalized);
        if (finishError)
            throw TranscriptionError::failed(*finishError);
        co_return *m_final;
    }
    void cancel() override
    {
        cancelled = true;
        complete(QString());
    }
    void complete(const QString &text)
    {
        if (m_final)
            return;
        m_final = text;
        emit finalized();
    }
    void partial(const QString &text) { emit partialResult(text); }

    std::optional<QString> beginError;
    std::optional<QString> finishError;
    std::optional<QLocale> beganWith;
    std::atomic<int> buffers{0};
    bool cancelled = false;
    // finish() settled for the latest partial text.
    bool cut = false;
    bool finishWasCut() const override { return cut; }

signals:
    void finalized();

private:
    QStringList m_strings;
    std::optional<QString> m_final;
};

// Holds an insertion until the test lets it finish.
class InsertionGate final : public QObject {
    Q_OBJECT
signals:
    void opened();
};

class FakeWindows final : public WindowCoordinating {
public:
    void showOverlay() override { calls << QStringLiteral("showOverlay"); overlayShown = true; }
    void hideOverlay() override { calls << QStringLiteral("hideOverlay"); overlayShown = false; }
    void showOnboarding() override { calls << QStringLiteral("showOnboarding"); }
    void showCorrectionSuggestion(const CorrectionSuggestion &) override { calls << QStringLiteral("suggestion"); }
    void showEnhancementFailureNotice(const QString &reason) override { notices << reason; }
    QStringList calls;
    QStringList notices;
    bool overlayShown = false;
};

class DictationControllerTest : public ::testing::Test {
public:
    DictationControllerTest()
        : settings(domain), statistics(domain, clock), devices(), permissionsManager(permissions, accessibility, workspace),
          notifier(notifications), rescue(notifier, [this](const QString &t) { clipboard = t; }, clock, folder.path() + QStringLiteral("/rescue")),
          corpus(LegalCorpus::Locations{folder.path() + QStringLiteral("/none"), folder.path() + QStringLiteral("/none")}),
          history(folder.path() + QStringLiteral("/history"), clock), watcher(accessibility, permissionsManager, clock)
    {
        devices.setDevices({FakeInputDevices::input(7, QStringLiteral("mic-7"), QStringLiteral("Testmikrofon"))});
        devices.setDefaultInputID(7);
        settings.learnFromCorrections = false;
        permissions.microphone = AuthorizationStatus::authorized;
        permissions.speech = AuthorizationStatus::authorized;
        QFile::remove(DiagnosticsLog::filePath());
        QDir(AudioRecorder::recordingsFolder()).removeRecursively();
        controller = std::make_unique<DictationController>(settings, windows, statistics, services());
    }

    ~DictationControllerTest() override
    {
        // Let a pipeline that the controller's end woke up finish, so its frame is freed.
        controller.reset();
        TestSupport::processEventsFor(5ms);
    }

    DictationServices services()
    {
        return DictationServices{
            .inputDevices = devices,
            .makeAudioEngine =
                [this] {
                    auto made = std::make_unique<FakeAudioEngine>(devices);
                    engine = made.get();
                    return std::unique_ptr<AudioEngine>(std::move(made));
                },
            .audioFiles = files,
            .keyTap = tap,
            .permissions = permissionsManager,
            .insertText = [this](QString text) { return insert(std::move(text)); },
            .rescue = rescue,
            .notifier = notifier,
            .sessionEvents = sessionEvents,
            .sounds = sounds,
            .corpus = corpus,
            .languageModel = *languageModel,
            .clock = clock,
            .captureContext = [this] { return context; },
            .makeTranscriber = [this](TranscriptionEngine engine) -> std::shared_ptr<StreamingTranscriber> {
                if (engine == TranscriptionEngine::speechAnalyzer)
                    return nullptr;
                transcriber = std::make_shared<ScriptedTranscriber>();
                return transcriber;
            },
            .correctionWatcher = watcher,
            .history = history,
        };
    }

    QCoro::Task<TextInserter::Outcome> insert(QString text)
    {
        inserted << text;
        while (holdInsertion)
            co_await qCoro(&insertionGate, &InsertionGate::opened);
        if (insertError)
            throw TextInserter::InsertError(TextInserter::InsertError::Kind::noAccessibilityPermission);
        co_return insertOutcome;
    }

    // Press, speak for the given time, release.
    void dictate(std::chrono::milliseconds length)
    {
        controller->beginDictation();
        ASSERT_EQ(controller->phase(), DictationPhase::recording());
        clock.advance(length);
        controller->endDictation();
    }

    void dictateAndFinish(const QString &transcript)
    {
        dictate(1200ms);
        ASSERT_TRUE(transcriber);
        transcriber->complete(transcript);
    }

    void releaseInsertion()
    {
        holdInsertion = false;
        emit insertionGate.opened();
    }

    bool waitForPhase(const DictationPhase &phase)
    {
        return TestSupport::waitUntil([&] { return controller->phase() == phase; });
    }

    bool waitForIdleAfterInsert()
    {
        return TestSupport::waitUntil(
            [&] { return !inserted.isEmpty() && controller->phase() == DictationPhase::idle(); });
    }

    QStringList rescuedTexts() const
    {
        QStringList texts;
        for (const QString &name : QDir(folder.path() + QStringLiteral("/rescue")).entryList({QStringLiteral("*.txt")})) {
            QFile file(folder.path() + QStringLiteral("/rescue/") + name);
            file.open(QIODevice::ReadOnly);
            texts << QString::fromUtf8(file.readAll());
        }
        return texts;
    }

    QTemporaryDir folder;
    FakeClock clock;
    MemorySettingsDomain domain;
    AppSettings settings;
    UsageStatistics statistics;
    FakeWindows windows;
    FakeInputDevices devices;
    FakeAudioEngine *engine = nullptr;
    FakeAudioFiles files;
    FakeKeyEventTap tap;
    FakePermissions permissions;
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    PermissionsManager permissionsManager;
    FakeNotifications notifications;
    Notifier notifier;
    QString clipboard;
    DictationRescue rescue;
    FakeSessionEvents sessionEvents;
    FakeSystemSounds sounds;
    LegalCorpus corpus;
    FakeLanguageModel model;
    DictationHistory history;
    CorrectionWatcher watcher;
    DictationContext context{QStringLiteral("Kate"), QStringLiteral("org.kde.kate"), DictationContext::FieldKind::multiLine};
    std::shared_ptr<ScriptedTranscriber> transcriber;
    QStringList inserted;
    TextInserter::Outcome insertOutcome = TextInserter::Outcome::inserted;
    bool insertError = false;
    bool holdInsertion = false;
    InsertionGate insertionGate;
    // The model the controller is made over; the fake unless a test puts another in.
    std::unique_ptr<LanguageModel> otherModel;
    LanguageModel *languageModel = &model;
    std::unique_ptr<DictationController> controller;

    void useLanguageModel(std::unique_ptr<LanguageModel> replacement)
    {
        controller.reset();
        otherModel = std::move(replacement);
        languageModel = otherModel.get();
        controller = std::make_unique<DictationController>(settings, windows, statistics, services());
    }
};

} // namespace

TEST_F(DictationControllerTest, StartsIdleWithItsInitialTexts)
{
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    EXPECT_EQ(controller->phase().statusText(), QStringLiteral("Bereit"));
    EXPECT_EQ(controller->lastEngineName(), QStringLiteral("–"));
    EXPECT_EQ(controller->elapsedDescription(), QStringLiteral("0:00"));
    EXPECT_EQ(controller->effectiveStyle().reason, QStringLiteral("–"));
}

TEST_F(DictationControllerTest, DeliveredDictationIsCountedKeptTimedAndAnnounced)
{
    settings.playStopSound = true;
    settings.playStartSound = true;
    dictateAndFinish(QStringLiteral("der termin ist am montag"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Der termin ist am montag.")});
    EXPECT_EQ(controller->lastInsertedText(), QStringLiteral("Der termin ist am montag."));
    EXPECT_EQ(controller->lastEngineName(), QStringLiteral("Regelbasiert"));
    EXPECT_EQ(statistics.dictationCount(), 1);
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries().first().appName, QStringLiteral("Kate"));
    EXPECT_EQ(sounds.played(), (QStringList{QStringLiteral("start"), QStringLiteral("done")}));
    EXPECT_TRUE(windows.overlayShown);
    clock.advance(250ms);
    EXPECT_FALSE(windows.overlayShown);

    const QString log = LogReader::text();
    static const QRegularExpression timing(QStringLiteral(
        "\\[timing\\] Erkennung \\d+\\.\\d{2}s · deterministisch \\d+\\.\\d{3}s · gesamt \\d+\\.\\d{2}s "
        "\\(Regelbasiert\\) → Kate \\[org\\.kde\\.kate\\] · Textbereich \\[Profil Kate\\]"));
    EXPECT_TRUE(timing.match(log).hasMatch()) << log.toStdString();
}

TEST_F(DictationControllerTest, ShortRecordingIsDroppedWithoutATrace)
{
    settings.playStopSound = true;
    dictate(300ms);
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    EXPECT_TRUE(transcriber->cancelled);
    EXPECT_FALSE(windows.overlayShown);
    EXPECT_TRUE(QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")}).isEmpty());
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_FALSE(sounds.played().contains(QStringLiteral("error")));
}

TEST_F(DictationControllerTest, RecordingOfExactlyTheMinimumGoesToThePipeline)
{
    dictate(350ms);
    EXPECT_EQ(controller->phase(), DictationPhase::transcribing());
}

TEST_F(DictationControllerTest, EmptyTranscriptIsANoticeThatGoesAway)
{
    dictateAndFinish(QString());
    ASSERT_TRUE(waitForPhase(DictationPhase::notice(QStringLiteral("Nichts gehört"))));
    // A press during the notice does nothing.
    controller->beginDictation();
    EXPECT_EQ(controller->phase(), DictationPhase::notice(QStringLiteral("Nichts gehört")));
    clock.advance(1600ms);
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[pipeline] Leeres Diktat – nichts erkannt.")));
}

TEST_F(DictationControllerTest, SpokenDiscardEndsWithoutInsertion)
{
    dictateAndFinish(QStringLiteral("das war nichts alles verwerfen"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return LogReader::text().contains(QStringLiteral("Diktat auf Zuruf verworfen.")); }));
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(rescuedTexts().isEmpty());
}

TEST_F(DictationControllerTest, CleanupModesAndStyles)
{
    struct Case {
        const char *what;
        CleanupMode mode;
        DictationContext::FieldKind field;
        bool polishProfile;
        const char *engine;
        const char *text;
        bool enhancing;
    };
    const Case cases[] = {
        {"none: raw text", CleanupMode::none, DictationContext::FieldKind::multiLine, true, "Roh", "Äh das ist gut", false},
        {"rules", CleanupMode::rules, DictationContext::FieldKind::multiLine, true, "Regelbasiert", "Das ist gut.", false},
        {"rules, compact search field skips the clean-up", CleanupMode::rules, DictationContext::FieldKind::search, true,
         "Regelbasiert", "äh das ist gut", false},
        {"local, polish off by profile", CleanupMode::local, DictationContext::FieldKind::multiLine, false, "Regelbasiert",
         "Das ist gut.", false},
        {"local, model unavailable falls back", CleanupMode::local, DictationContext::FieldKind::multiLine, true,
         "Regelbasiert (offline)", "Das ist gut.", true},
    };
    for (const Case &c : cases) {
        inserted.clear();
        windows.notices.clear();
        settings.cleanupMode = c.mode;
        settings.appProfiles = {AppProfile{QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), WritingStyle::neutral, c.polishProfile}};
        context.field = c.field;
        model.setAvailability(LanguageModel::Availability::modelNotReady);
        bool sawEnhancing = false;
        auto sub = controller->phase.subscribeToChanges([&](const DictationPhase &p) {
            sawEnhancing = sawEnhancing || p == DictationPhase::enhancing();
        });
        dictateAndFinish(QStringLiteral("äh das ist gut"));
        ASSERT_TRUE(waitForIdleAfterInsert()) << c.what;
        EXPECT_EQ(inserted.value(0), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(controller->lastEngineName(), QString::fromUtf8(c.engine)) << c.what;
        EXPECT_EQ(sawEnhancing, c.enhancing) << c.what;
        EXPECT_EQ(windows.notices.isEmpty(), !c.enhancing) << c.what;
        clock.advance(250ms);
    }
    const QString log = LogReader::text();
    EXPECT_TRUE(log.contains(QStringLiteral("[context] Feinschliff ausgelassen: Profil Kate")));
    EXPECT_TRUE(log.contains(QStringLiteral("[cleanup] Regelbasiert (offline) statt Lokal (Sprachmodell): "))) << log.toStdString();
}

TEST_F(DictationControllerTest, OnlyTheModeLocalLooksForTheModelWhenADictationBegins)
{
    const struct {
        CleanupMode mode;
        int looks;
    } cases[] = {{CleanupMode::local, 1}, {CleanupMode::rules, 0}, {CleanupMode::none, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        settings.cleanupMode = c.mode;
        const int before = model.refreshCount();
        controller->beginDictation();
        EXPECT_EQ(model.refreshCount() - before, c.looks);
        controller->cancelDictation();
        ASSERT_TRUE(waitForPhase(DictationPhase::idle()));
    }
}

TEST_F(DictationControllerTest, ModeLocalInsertsTheModelServersAnswerAfterTheLawPasses)
{
    ModelServer server;
    server.listModels({QStringLiteral("qwen2.5:3b")});
    // A date the legal formatting writes out, and a spoken address that only the pass before the
    // polish would join.
    server.answer(QStringLiteral("Die Anhörung ist am 3. März 2026, siehe Www. Example. Org."));
    LanguageModelHttp::Config config;
    config.endpoint = server.endpoint();
    auto made = std::make_unique<LanguageModelHttp>(config);
    LanguageModelHttp &backend = *made;
    useLanguageModel(std::move(made));
    settings.cleanupMode = CleanupMode::local;
    settings.appProfiles = {
        AppProfile{QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), WritingStyle::aktenstil, true}};

    bool looked = false;
    const Subscription heard = backend.probed.subscribe([&looked] { looked = true; });
    controller->beginDictation();
    ASSERT_EQ(controller->phase(), DictationPhase::recording());
    // The look runs while the user speaks.
    ASSERT_TRUE(TestSupport::waitUntil([&looked] { return looked; }));
    clock.advance(1200ms);
    controller->endDictation();
    ASSERT_TRUE(transcriber);
    transcriber->complete(QStringLiteral("äh die anhörung ist am dritten märz"));
    ASSERT_TRUE(waitForIdleAfterInsert());

    const QString engine = QStringLiteral("Lokal (qwen2.5:3b)");
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Die Anhörung ist am 03.03.2026, siehe Www. Example. Org.")});
    EXPECT_EQ(controller->lastEngineName(), engine);
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries().first().engine, engine);
    EXPECT_TRUE(windows.notices.isEmpty());
    const QList<ModelServer::Request> sent = server.requests("/v1/chat/completions");
    ASSERT_EQ(sent.size(), 1);
    const QJsonArray messages = sent.first().json().value(QStringLiteral("messages")).toArray();
    EXPECT_TRUE(messages.at(0).toObject().value(QStringLiteral("content")).toString().contains(
        promptInstruction(WritingStyle::aktenstil)));
    EXPECT_TRUE(messages.at(1).toObject().value(QStringLiteral("content")).toString().startsWith(
        QStringLiteral("<transkript>\n")));
}

TEST_F(DictationControllerTest, UnconfirmedInsertionCountsAsDelivered)
{
    insertOutcome = TextInserter::Outcome::unconfirmed;
    dictateAndFinish(QStringLiteral("Hallo"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(history.entries().size(), 1);
    EXPECT_EQ(statistics.dictationCount(), 1);
    EXPECT_TRUE(rescuedTexts().isEmpty());
}

TEST_F(DictationControllerTest, TextThatDidNotArriveIsRescued)
{
    settings.playStopSound = true;
    insertOutcome = TextInserter::Outcome::notInserted;
    dictateAndFinish(QStringLiteral("Hallo Welt"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(clipboard, QStringLiteral("Hallo Welt."));
    ASSERT_EQ(rescuedTexts().size(), 1);
    EXPECT_TRUE(rescuedTexts().first().contains(QStringLiteral("Hallo Welt.")));
    EXPECT_TRUE(sounds.played().contains(QStringLiteral("error")));
    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_EQ(statistics.dictationCount(), 0);
}

// The recognizer's bound ran out: the text goes in all the same, and its recording is kept with
// it, since its end may be missing.
TEST_F(DictationControllerTest, ATextWhoseEndMayBeMissingIsInsertedAndKeptWithItsRecording)
{
    dictate(1200ms);
    ASSERT_TRUE(transcriber);
    transcriber->cut = true;
    transcriber->complete(QStringLiteral("Hallo Welt"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Hallo Welt.")});
    ASSERT_EQ(rescuedTexts().size(), 1);
    EXPECT_TRUE(rescuedTexts().first().contains(QStringLiteral("Hallo Welt.")));
    const QStringList kept = QDir(folder.path() + QStringLiteral("/rescue")).entryList(QDir::Files);
    EXPECT_EQ(kept.size(), 2) << kept.join(QLatin1Char(' ')).toStdString() << ": the text and its recording";
    ASSERT_FALSE(notifications.posted.isEmpty());
    EXPECT_TRUE(notifications.posted.last().body.startsWith(QStringLiteral("Das Ende des Diktats fehlt möglicherweise")))
        << notifications.posted.last().body.toStdString();
    EXPECT_EQ(history.entries().size(), 1) << "delivered as any dictation";
}

TEST_F(DictationControllerTest, InsertionErrorRescuesTheText)
{
    insertError = true;
    dictateAndFinish(QStringLiteral("Hallo"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(rescuedTexts().size(), 1);
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
}

TEST_F(DictationControllerTest, ElapsedTimeLongDictationAndLengthLimit)
{
    settings.maxDictationMinutes = 15;
    controller->beginDictation();
    clock.advance(300s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->elapsedDescription() == QStringLiteral("5:00"); }));
    EXPECT_TRUE(controller->isLongDictation());
    EXPECT_EQ(controller->phase(), DictationPhase::recording());
    clock.advance(600s);
    ASSERT_TRUE(waitForPhase(DictationPhase::transcribing()));
    const QString log = LogReader::text();
    EXPECT_EQ(log.count(QStringLiteral("Diktat läuft länger als fünf Minuten.")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Obergrenze von 15 Minuten erreicht – Diktat wird beendet.")));
}

// Limits beyond any dictation (the settings file may hold any integer) are no limit, not an overflow.
TEST_F(DictationControllerTest, ALimitOfMoreMinutesThanTimeHasNeverEndsTheDictation)
{
    for (const qint64 limit : {qint64(153'722'867'280'912'931), std::numeric_limits<qint64>::max()}) {
        SCOPED_TRACE(limit);
        settings.maxDictationMinutes = limit;
        controller->beginDictation();
        clock.advance(2s);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->elapsedDescription() == QStringLiteral("0:02"); }));
        EXPECT_EQ(controller->phase(), DictationPhase::recording());
        controller->cancelDictation();
    }
}

TEST_F(DictationControllerTest, CancelledRunDoesNotTouchTheNextDictation)
{
    dictate(1s);
    auto first = transcriber;
    controller->cancelDictation();
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    EXPECT_FALSE(windows.overlayShown);

    // The next dictation records, ends and inserts normally although the first run wakes up.
    controller->beginDictation();
    ASSERT_EQ(controller->phase(), DictationPhase::recording());
    ASSERT_NE(transcriber, first);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(controller->phase(), DictationPhase::recording());
    clock.advance(1s);
    controller->endDictation();
    transcriber->complete(QStringLiteral("zweites diktat"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Zweites diktat.")});
    clock.advance(1600ms);
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
}

TEST_F(DictationControllerTest, CancelDuringInsertionStillDeliversOrRescuesTheText)
{
    struct Case {
        const char *what;
        TextInserter::Outcome outcome;
        bool rescued;
    };
    const Case cases[] = {
        {"the paste did not arrive: rescued with its notification and sound", TextInserter::Outcome::notInserted, true},
        {"the paste arrived: delivered", TextInserter::Outcome::inserted, false},
    };
    settings.playStopSound = true;
    for (const Case &c : cases) {
        QDir(folder.path() + QStringLiteral("/rescue")).removeRecursively();
        sounds.clear();
        inserted.clear();
        notifications.posted.clear();
        const qint64 delivered = statistics.dictationCount();
        insertOutcome = c.outcome;
        holdInsertion = true;
        dictateAndFinish(QStringLiteral("hallo welt"));
        ASSERT_TRUE(waitForPhase(DictationPhase::inserting())) << c.what;
        controller->cancelDictation();
        EXPECT_EQ(controller->phase(), DictationPhase::idle()) << c.what;

        // The next dictation has begun when the paste comes back: its recording stays its own.
        controller->beginDictation();
        ASSERT_EQ(controller->phase(), DictationPhase::recording()) << c.what;
        releaseInsertion();
        if (c.rescued) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return rescuedTexts().size() == 1; })) << c.what;
            EXPECT_TRUE(rescuedTexts().first().contains(QStringLiteral("Hallo welt."))) << c.what;
            EXPECT_TRUE(sounds.played().contains(QStringLiteral("error"))) << c.what;
            EXPECT_FALSE(notifications.posted.isEmpty()) << c.what;
            EXPECT_EQ(statistics.dictationCount(), delivered) << c.what;
        } else {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return statistics.dictationCount() == delivered + 1; })) << c.what;
            EXPECT_EQ(controller->lastInsertedText(), QStringLiteral("Hallo welt.")) << c.what;
            EXPECT_TRUE(rescuedTexts().isEmpty()) << c.what;
        }
        EXPECT_EQ(controller->phase(), DictationPhase::recording()) << c.what;
        EXPECT_TRUE(windows.overlayShown) << c.what;
        EXPECT_EQ(QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")}).size(), 1) << c.what;
        controller->cancelDictation();
    }
}

TEST_F(DictationControllerTest, CancelOnceTheTextExistsKeepsAForcedRescueARescue)
{
    settings.cleanupMode = CleanupMode::local;
    model.setAvailability(LanguageModel::Availability::modelNotReady);
    // The menu's cancel comes while the finished text is with the language model.
    auto cancelling = controller->phase.subscribeToChanges([&](const DictationPhase &phase) {
        if (phase == DictationPhase::enhancing())
            controller->cancelDictation();
    });
    controller->start();
    controller->beginDictation();
    clock.advance(2s);
    sessionEvents.fireScreenLocked();
    ASSERT_TRUE(waitForPhase(DictationPhase::transcribing()));
    transcriber->complete(QStringLiteral("geheim"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return rescuedTexts().size() == 1; }));
    EXPECT_TRUE(rescuedTexts().first().contains(QStringLiteral("Geheim.")));
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
}

TEST_F(DictationControllerTest, NewDictationWithinTheHideDelayKeepsItsOverlay)
{
    dictateAndFinish(QStringLiteral("eins"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    controller->beginDictation();
    clock.advance(250ms);
    EXPECT_TRUE(windows.overlayShown);
    EXPECT_EQ(controller->phase(), DictationPhase::recording());
}

TEST_F(DictationControllerTest, QuitDuringRecordingRescuesTheRecordingWithItsText)
{
    controller->beginDictation();
    clock.advance(1s);
    transcriber->partial(QStringLiteral("bis hierher"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->livePartialText() == QStringLiteral("bis hierher"); }));
    controller->shutdown();
    ASSERT_EQ(rescuedTexts().size(), 1);
    EXPECT_TRUE(rescuedTexts().first().contains(QStringLiteral("bis hierher")));
    EXPECT_EQ(QDir(folder.path() + QStringLiteral("/rescue")).entryList({QStringLiteral("*.caf")}).size(), 1);
}

// An unwritable rescue folder (or a full disk) at quit: the live text beside the recording is the
// text's one other copy, and the next start rescues it from there.
TEST_F(DictationControllerTest, QuitWithARescueFolderThatCannotBeWrittenKeepsTheLiveText)
{
    QFile blocker(folder.path() + QStringLiteral("/rescue"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    controller->beginDictation();
    clock.advance(1s);
    transcriber->partial(QStringLiteral("bis hierher"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->livePartialText() == QStringLiteral("bis hierher"); }));
    controller->shutdown();

    const QDir recordings(AudioRecorder::recordingsFolder());
    const QStringList audio = recordings.entryList({QStringLiteral("*.caf")});
    ASSERT_EQ(audio.size(), 1);
    QFile liveText(AudioRecorder::liveTextPath(recordings.filePath(audio[0])));
    ASSERT_TRUE(liveText.open(QIODevice::ReadOnly)) << "the live text was deleted before the rescue failed";
    EXPECT_EQ(QString::fromUtf8(liveText.readAll()), QStringLiteral("bis hierher"));
}

TEST_F(DictationControllerTest, QuitWhenIdleRescuesNothing)
{
    controller->shutdown();
    EXPECT_TRUE(rescuedTexts().isEmpty());
}

TEST_F(DictationControllerTest, RefusalsShowAnErrorThatGoesAway)
{
    struct Case {
        const char *what;
        std::function<void(DictationControllerTest &)> arrange;
        const char *message;
        bool onboarding;
    };
    const Case cases[] = {
        {"microphone", [](DictationControllerTest &t) { t.permissions.microphone = AuthorizationStatus::denied; },
         "Mikrofon-Zugriff fehlt", true},
        {"speech", [](DictationControllerTest &t) { t.permissions.speech = AuthorizationStatus::denied; },
         "Spracherkennung nicht erlaubt", true},
        {"no recognizer for the language",
         [](DictationControllerTest &t) {
             t.permissions.speech = AuthorizationStatus::denied;
             t.permissions.advice = QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.");
         },
         "Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.", true},
        {"password field",
         [](DictationControllerTest &t) { t.context.field = DictationContext::FieldKind::secure; },
         "Passwortfeld – hier wird nicht eingefügt", false},
        // No device is no refused permission: the user is told what is missing, not sent to onboarding.
        {"no microphone", [](DictationControllerTest &t) { t.devices.setDevices({}); }, "Kein Mikrofon gefunden.", false},
    };
    for (const Case &c : cases) {
        devices.setDevices({FakeInputDevices::input(7, QStringLiteral("mic-7"), QStringLiteral("Testmikrofon"))});
        permissions.microphone = AuthorizationStatus::authorized;
        permissions.speech = AuthorizationStatus::authorized;
        permissions.advice.clear();
        context.field = DictationContext::FieldKind::multiLine;
        windows.calls.clear();
        c.arrange(*this);
        controller->beginDictation();
        EXPECT_EQ(controller->phase(), DictationPhase::error(QString::fromUtf8(c.message))) << c.what;
        EXPECT_EQ(windows.calls.contains(QStringLiteral("showOnboarding")), c.onboarding) << c.what;
        EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[controller] Diktat nicht möglich: ") + QString::fromUtf8(c.message)))
            << c.what;
        clock.advance(2200ms);
        EXPECT_EQ(controller->phase(), DictationPhase::idle()) << c.what;
    }
}

TEST_F(DictationControllerTest, AnalyzerChosenFallsBackToTheClassicEngineWithoutTheSpeechPermission)
{
    settings.engine = TranscriptionEngine::speechAnalyzer;
    permissions.speech = AuthorizationStatus::denied;
    controller->beginDictation();
    EXPECT_EQ(controller->phase(), DictationPhase::recording());
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[speech] Whisper nicht verfügbar – nutze PocketSphinx.")));
}

TEST_F(DictationControllerTest, ARefusalStaysWhileTheHotkeyIsHeld)
{
    constexpr std::int64_t kRightControl = 62;
    constexpr std::uint64_t kRightControlDown = ModifierBits::rightControl | ModifierBits::control;
    settings.hotkey = HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::rightControl, ComboHotkey::altSpace};
    permissions.microphone = AuthorizationStatus::denied;
    controller->start();
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "tapped");
        tap.press(kRightControl, kRightControlDown);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->phase().kind() == DictationPhase::Kind::error; }));
        if (!held)
            tap.release(kRightControl);
        clock.advance(2200ms);
        TestSupport::processEventsFor(5ms);
        EXPECT_EQ(controller->phase().kind(), held ? DictationPhase::Kind::error : DictationPhase::Kind::idle);
        clock.advance(10s);
        TestSupport::processEventsFor(5ms);
        EXPECT_EQ(controller->phase().kind(), held ? DictationPhase::Kind::error : DictationPhase::Kind::idle);
        if (held) {
            tap.release(kRightControl);
            TestSupport::processEventsFor(5ms);
            clock.advance(200ms);
            TestSupport::processEventsFor(5ms);
            EXPECT_EQ(controller->phase(), DictationPhase::idle());
        }
    }
}

TEST_F(DictationControllerTest, TheAnalyzerIsTakenOnlyWhereItServesTheDictationLanguage)
{
    const QString noModel = QStringLiteral("Kein Whisper-Modell für diese Sprache im Ordner ~/.local/share/Quillmar/models/whisper.");
    struct Case {
        const char *what;
        TranscriptionEngine engine;
        DictationLanguage language;
        std::optional<QString> reason;
        QStringList made;
        QStringList asked;
        bool fellBack;
    };
    const Case cases[] = {
        {"chosen, with a model for German", TranscriptionEngine::speechAnalyzer, DictationLanguage::german, std::nullopt,
         {QStringLiteral("speechAnalyzer")}, {QStringLiteral("de-DE")}, false},
        {"chosen, without a model for German", TranscriptionEngine::speechAnalyzer, DictationLanguage::german, noModel,
         {QStringLiteral("appleSpeech")}, {QStringLiteral("de-DE")}, true},
        {"chosen, English", TranscriptionEngine::speechAnalyzer, DictationLanguage::english, std::nullopt,
         {QStringLiteral("speechAnalyzer")}, {QStringLiteral("en-US")}, false},
        {"the classic engine chosen", TranscriptionEngine::pocketSphinx, DictationLanguage::german, std::nullopt,
         {QStringLiteral("appleSpeech")}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogReader::clear();
        settings.engine = c.engine;
        settings.language = c.language;
        QStringList made;
        QStringList asked;
        DictationServices s = services();
        s.makeTranscriber = [this, &made](TranscriptionEngine engine) -> std::shared_ptr<StreamingTranscriber> {
            made << rawValue(engine);
            transcriber = std::make_shared<ScriptedTranscriber>();
            return transcriber;
        };
        s.analyzerUnavailableReason = [&asked, &c](const QString &localeIdentifier) {
            asked << localeIdentifier;
            return c.reason;
        };
        controller.reset();
        controller = std::make_unique<DictationController>(settings, windows, statistics, s);
        controller->beginDictation();
        EXPECT_EQ(controller->phase(), DictationPhase::recording());
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(asked, c.asked);
        const QStringList speech = LogReader::messages(QStringLiteral("speech"));
        EXPECT_EQ(speech.contains(QStringLiteral("Whisper nicht verfügbar – nutze PocketSphinx.")), c.fellBack);
        // The reason follows the note, so the log says what to install.
        EXPECT_EQ(speech.contains(noModel), c.fellBack);
        controller->cancelDictation();
    }
}

TEST_F(DictationControllerTest, BeginFailureOfTheRecognizerIsShown)
{
    controller->beginDictation();
    controller->cancelDictation();
    // The next transcriber refuses to begin.
    DictationServices s = services();
    settings.language = DictationLanguage::german;
    controller.reset();
    controller = std::make_unique<DictationController>(settings, windows, statistics, [&] {
        DictationServices refusing = services();
        refusing.makeTranscriber = [this](TranscriptionEngine) -> std::shared_ptr<StreamingTranscriber> {
            transcriber = std::make_shared<ScriptedTranscriber>();
            transcriber->beginError = QStringLiteral("Für de-DE ist kein Erkenner installiert.");
            return transcriber;
        };
        return refusing;
    }());
    controller->beginDictation();
    EXPECT_EQ(controller->phase().kind(), DictationPhase::Kind::error);
    EXPECT_TRUE(controller->phase().message().contains(QStringLiteral("Für de-DE ist kein Erkenner installiert.")));
}

TEST_F(DictationControllerTest, VocabularyOffPrimesWithTheUserTermsAlone)
{
    settings.legalVocabularyEnabled = false;
    settings.userDictionary = {QStringLiteral("Müller"), QStringLiteral("Özdemir"), QStringLiteral("Schulz")};
    controller->beginDictation();
    EXPECT_EQ(transcriber->contextualStrings(), settings.userDictionary());
    controller->cancelDictation();
    settings.contextualLimit = -5;
    controller->beginDictation();
    EXPECT_TRUE(transcriber->contextualStrings().isEmpty());
}

TEST_F(DictationControllerTest, FailedLawTextInsertionDuringARecordingStopsTheRecorder)
{
    controller->beginDictation();
    ASSERT_TRUE(engine->isRunning());
    insertError = true;
    controller->insertLegalText(QStringLiteral("§ 1814 BGB"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->phase().kind() == DictationPhase::Kind::error; }));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_TRUE(QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")}).isEmpty());
}

TEST_F(DictationControllerTest, FailedLawTextInsertionDuringTranscriptionKeepsTheDictation)
{
    dictate(1s);
    ASSERT_EQ(controller->phase(), DictationPhase::transcribing());
    insertError = true;
    controller->insertLegalText(QStringLiteral("§ 1814 BGB"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->phase().kind() == DictationPhase::Kind::error; }));
    EXPECT_FALSE(transcriber->cancelled);

    // The dictation's own text still arrives; had it not, it would be rescued.
    insertError = false;
    transcriber->complete(QStringLiteral("mein diktat"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->lastInsertedText() == QStringLiteral("Mein diktat."); }));
    EXPECT_EQ(inserted.last(), QStringLiteral("Mein diktat."));
    EXPECT_EQ(statistics.dictationCount(), 1);
}

TEST_F(DictationControllerTest, LawTextThatDidNotArriveIsRescuedQuietly)
{
    settings.playStopSound = true;
    insertOutcome = TextInserter::Outcome::notInserted;
    controller->insertLegalText(QStringLiteral("§ 1814 BGB"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return rescuedTexts().size() == 1; }));
    EXPECT_TRUE(sounds.played().isEmpty());
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    insertOutcome = TextInserter::Outcome::inserted;
    controller->insertLegalText(QStringLiteral("§ 1815 BGB"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->lastInsertedText() == QStringLiteral("§ 1815 BGB"); }));
}

TEST_F(DictationControllerTest, DiagnosticsBlock)
{
    controller->writeDiagnostics();
    const QString log = LogReader::text();
    EXPECT_TRUE(log.contains(QStringLiteral("[diag] --- Diagnose ---\n  ")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Mikrofon: granted\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Phase: Bereit\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Engine: PocketSphinx (klassisch), Sprache: de-DE\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Mikrofon: Systemvorgabe (verfügbar: 1)\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Gerettete Diktate vorhanden: ")));
}

TEST_F(DictationControllerTest, TranscriptionFailureShowsItsErrorAndDeletesTheRecording)
{
    settings.playStopSound = true;
    dictate(1s);
    transcriber->finishError = QStringLiteral("kaputt");
    transcriber->complete(QStringLiteral("verloren"));
    ASSERT_TRUE(waitForPhase(DictationPhase::error(QStringLiteral("Transkription fehlgeschlagen: kaputt"))));
    EXPECT_TRUE(windows.overlayShown);
    EXPECT_TRUE(sounds.played().contains(QStringLiteral("error")));
    EXPECT_TRUE(QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")}).isEmpty());
    EXPECT_TRUE(rescuedTexts().isEmpty());
    EXPECT_TRUE(inserted.isEmpty());
}

// Going to sleep, switching to another user and locking the screen each end a running recording:
// its text and its recording are rescued instead of inserted. The same event while transcribing
// changes nothing.
struct InterruptionCase {
    const char *name;
    void (FakeSessionEvents::*fire)();
    const char *reason;
};

void PrintTo(const InterruptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class SessionInterruptionTest : public DictationControllerTest,
                                public ::testing::WithParamInterface<InterruptionCase> {};

TEST_P(SessionInterruptionTest, RecordingIsRescuedInsteadOfInserted)
{
    const InterruptionCase &c = GetParam();
    settings.playStopSound = true;
    controller->start();
    controller->beginDictation();
    clock.advance(2s);
    (sessionEvents.*c.fire)();
    ASSERT_TRUE(waitForPhase(DictationPhase::transcribing()));
    transcriber->complete(QStringLiteral("vertraulich"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return rescuedTexts().size() == 1; }));
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    EXPECT_FALSE(windows.overlayShown);
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(controller->lastInsertedText().isEmpty());
    EXPECT_TRUE(sounds.played().contains(QStringLiteral("error")));
    EXPECT_FALSE(sounds.played().contains(QStringLiteral("done")));
    EXPECT_EQ(QDir(folder.path() + QStringLiteral("/rescue")).entryList({QStringLiteral("*.caf")}).size(), 1);
    EXPECT_TRUE(QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")}).isEmpty());
    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[controller] Diktat unterbrochen: ") + QString::fromUtf8(c.reason)));

    controller->beginDictation();
    clock.advance(1s);
    controller->endDictation();
    (sessionEvents.*c.fire)();
    transcriber->complete(QStringLiteral("weiter"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Weiter.")});
}

INSTANTIATE_TEST_SUITE_P(
    SessionEvents, SessionInterruptionTest,
    ::testing::Values(
        InterruptionCase{"Sleep", &FakeSessionEvents::fireWillSleep,
                         "Der Rechner wurde gesperrt oder ging in den Ruhezustand"},
        InterruptionCase{"UserSwitch", &FakeSessionEvents::fireSessionResignedActive,
                         "Der Rechner wurde gesperrt oder ging in den Ruhezustand"},
        InterruptionCase{"ScreenLock", &FakeSessionEvents::fireScreenLocked, "Der Bildschirm wurde gesperrt"}),
    [](const ::testing::TestParamInfo<InterruptionCase> &info) { return std::string(info.param.name); });

TEST_F(DictationControllerTest, MicrophoneChangeLogsAndOnlyAnotherFormatEndsTheDictation)
{
    controller->beginDictation();
    clock.advance(1s);
    engine->announceConfigurationChange(false);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return LogReader::text().contains(
            QStringLiteral("[audio] Eingang gewechselt (Testmikrofon) – gleiches Format, Aufnahme läuft weiter."));
    }));
    EXPECT_EQ(controller->phase(), DictationPhase::recording());

    engine->setFormat(7, AudioFormat{22050, 2});
    engine->announceConfigurationChange(false);
    ASSERT_TRUE(waitForPhase(DictationPhase::transcribing()));
    transcriber->complete(QStringLiteral("weiter"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    // Not forced: what was recorded is inserted as usual.
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Weiter.")});
    EXPECT_TRUE(rescuedTexts().isEmpty());
    const QString log = LogReader::text();
    EXPECT_TRUE(log.contains(QStringLiteral("[audio] Eingang gewechselt (Testmikrofon) – anderes Format, Diktat wird hier beendet.")));
    EXPECT_TRUE(log.contains(QStringLiteral("[controller] Diktat unterbrochen: Das Mikrofon hat mitten im Diktat gewechselt")));
}

TEST_F(DictationControllerTest, TimingLineUsesAFullStopUnderAGermanLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    dictateAndFinish(QStringLiteral("hallo"));
    const bool delivered = waitForIdleAfterInsert();
    QLocale::setDefault(previous);
    ASSERT_TRUE(delivered);
    const QString log = LogReader::text();
    static const QRegularExpression timing(
        QStringLiteral("Erkennung \\d+\\.\\d{2}s · deterministisch \\d+\\.\\d{3}s · gesamt \\d+\\.\\d{2}s"));
    EXPECT_TRUE(timing.match(log).hasMatch()) << log.toStdString();
}

TEST_F(DictationControllerTest, HistoryKeepsACopyOfTheRecordingThatIsThenDeleted)
{
    settings.historyKeepAudio = true;
    dictateAndFinish(QStringLiteral("hallo"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_TRUE(history.audioURL(history.entries().first()).has_value());
    EXPECT_TRUE(QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")}).isEmpty());
}

TEST_F(DictationControllerTest, QuitDuringRecordingWithoutPartialTextRescuesTheAudioNote)
{
    controller->beginDictation();
    clock.advance(1s);
    controller->shutdown();
    ASSERT_EQ(rescuedTexts().size(), 1);
    EXPECT_TRUE(rescuedTexts().first().contains(QStringLiteral("(nur Tonaufnahme – beim Beenden unterbrochen)")));
}

TEST_F(DictationControllerTest, PressDuringAnErrorStartsADictationThatThePendingReturnLeavesAlone)
{
    permissions.microphone = AuthorizationStatus::denied;
    controller->beginDictation();
    ASSERT_EQ(controller->phase(), DictationPhase::error(QStringLiteral("Mikrofon-Zugriff fehlt")));
    permissions.microphone = AuthorizationStatus::authorized;
    clock.advance(1s);
    controller->beginDictation();
    ASSERT_EQ(controller->phase(), DictationPhase::recording());
    clock.advance(1500ms);
    EXPECT_EQ(controller->phase(), DictationPhase::recording());
    EXPECT_TRUE(windows.overlayShown);
}

TEST_F(DictationControllerTest, TextBlockGoesThroughTheLaterPasses)
{
    settings.cleanupMode = CleanupMode::none;
    settings.textBlocks = {TextBlock{QStringLiteral("Kanzlei"), QStringLiteral("Www. Example. Org")}};
    dictateAndFinish(QStringLiteral("baustein kanzlei"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    // The web-address pass comes after the blocks, so it joins the inserted address.
    EXPECT_EQ(inserted, QStringList{QStringLiteral("www.example.org")});
    EXPECT_TRUE(LogReader::text().contains(QStringLiteral("[blocks] eingesetzt: Kanzlei")));
}

TEST_F(DictationControllerTest, TheLineAfterABlockStartsWithoutABlankAndWithACapital)
{
    settings.cleanupMode = CleanupMode::none;
    settings.textBlocks = {TextBlock{QStringLiteral("Kopf"), QStringLiteral("Kopfzeile\n\n")}};
    dictateAndFinish(QStringLiteral("baustein kopf heute kam post"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Kopfzeile\n\nHeute kam post")});
}

#include "DictationControllerTest.moc"
