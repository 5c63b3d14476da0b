#include "DictationControllerFixture.h"

TEST_F(DictationControllerTest, StartsIdleWithItsInitialTexts)
{
    EXPECT_EQ(controller->phase(), DictationPhase::idle());
    EXPECT_EQ(controller->phase().statusText(), QStringLiteral("Bereit"));
    EXPECT_EQ(controller->lastEngineName(), QStringLiteral("–"));
    EXPECT_EQ(controller->elapsedDescription(), QStringLiteral("0:00"));
    EXPECT_EQ(controller->effectiveStyle().reason, QStringLiteral("–"));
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
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first->finishReturned; })) << "the cancelled run wakes up";
    ASSERT_TRUE(TestSupport::waitForPostedEvents());
    EXPECT_EQ(controller->phase(), DictationPhase::recording());
    clock.advance(1s);
    controller->endDictation();
    transcriber->complete(QStringLiteral("zweites diktat"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(inserted, QStringList{QStringLiteral("Zweites diktat.")});
    clock.advance(1600ms);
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
        // The wait for the return to idle ends inside advance(); with the key held it sleeps again.
        clock.advance(2200ms);
        EXPECT_EQ(controller->phase().kind(), held ? DictationPhase::Kind::error : DictationPhase::Kind::idle);
        EXPECT_EQ(clock.pendingSleeps(), held ? 1 : 0) << "the refusal looks again while the key is held";
        clock.advance(10s);
        EXPECT_EQ(controller->phase().kind(), held ? DictationPhase::Kind::error : DictationPhase::Kind::idle);
        if (held) {
            // The key's state follows the tap at once; its report to the controller comes later.
            tap.release(kRightControl);
            clock.advance(200ms);
            EXPECT_EQ(controller->phase(), DictationPhase::idle());
        }
        ASSERT_TRUE(TestSupport::waitForPostedEvents());
    }
}

TEST_F(DictationControllerTest, TheAnalyzerIsTakenOnlyWhereItServesTheDictationLanguage)
{
    const QString noModel = QStringLiteral("Kein Whisper-Modell für diese Sprache im Ordner ~/.local/share/Quillmar/models/whisper.");
    struct Case {
        const char *what;
        TranscriptionEngine engine;
        DictationLanguage language;
        Problem reason;
        QStringList made;
        QStringList asked;
        bool fellBack;
    };
    const Case cases[] = {
        {"chosen, with a model for German", TranscriptionEngine::speechAnalyzer, DictationLanguage::german, Problem::none(),
         {QStringLiteral("speechAnalyzer")}, {QStringLiteral("de-DE")}, false},
        {"chosen, without a model for German", TranscriptionEngine::speechAnalyzer, DictationLanguage::german, Problem::because(noModel),
         {QStringLiteral("appleSpeech")}, {QStringLiteral("de-DE")}, true},
        {"chosen, English", TranscriptionEngine::speechAnalyzer, DictationLanguage::english, Problem::none(),
         {QStringLiteral("speechAnalyzer")}, {QStringLiteral("en-US")}, false},
        {"the classic engine chosen", TranscriptionEngine::pocketSphinx, DictationLanguage::german, Problem::none(),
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

// The key tap is tried again every 2 s while the accessibility bus lets it; a try that fails as
// the one before writes nothing, and a missing accessibility bus is not tried at all.
TEST_F(DictationControllerTest, AKeyTapThatCannotStartIsTriedEveryTwoSecondsWithoutFloodingTheLog)
{
    constexpr auto kRetry = 2s;
    const auto taps = [this] { return tap.transcript().filter(QStringLiteral("start")).size(); };
    const auto logged = [] { return LogReader::messages(QStringLiteral("hotkey")).size() + LogReader::messages(QStringLiteral("controller")).size(); };
    tap.setStartFails(true);
    LogReader::clear();
    controller->start();
    ASSERT_TRUE(controller->hotkeyBlocked());
    EXPECT_EQ(LogReader::messages(QStringLiteral("controller")),
              (QStringList{QStringLiteral("installHotkey → fehlgeschlagen"), QStringLiteral("Warte auf Bedienungshilfen, prüfe alle 2 s…")}));
    const qsizetype lines = logged();

    accessibility.trusted = false;
    const qsizetype untrusted = taps();
    clock.advance(1min);
    EXPECT_EQ(taps(), untrusted) << "without the accessibility bus the tap is not tried";

    accessibility.trusted = true;
    clock.advance(1min);
    EXPECT_EQ(taps() - untrusted, 1min / kRetry);
    EXPECT_EQ(logged(), lines);
    EXPECT_TRUE(controller->hotkeyBlocked());

    tap.setStartFails(false);
    clock.advance(kRetry);
    EXPECT_FALSE(controller->hotkeyBlocked());
    EXPECT_TRUE(LogReader::messages(QStringLiteral("hotkey")).last().startsWith(QStringLiteral("XInput2-Gegenprobe")))
        << "the start that ran is told in full";
    const qsizetype running = taps();
    clock.advance(1min);
    EXPECT_EQ(taps(), running);
}
