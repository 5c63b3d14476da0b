#include "DictationControllerFixture.h"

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

// With the recording kept in the history, a dictation cut short keeps its audio there as well as
// in the rescue folder: the history copies the file before the rescue moves it.
TEST_F(DictationControllerTest, ACutShortDictationKeepsItsRecordingInTheHistory)
{
    settings.historyKeepAudio = true;
    dictate(1200ms);
    ASSERT_TRUE(transcriber);
    transcriber->cut = true;
    transcriber->complete(QStringLiteral("Der Betreute wurde heute besucht"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    ASSERT_EQ(history.entries().size(), 1);
    const std::optional<QString> kept = history.existingAudioPath(history.entries().first());
    ASSERT_TRUE(kept.has_value()) << "the history entry lost its recording";
    EXPECT_EQ(QDir(folder.path() + QStringLiteral("/rescue")).entryList({QStringLiteral("*.caf")}).size(), 1)
        << "the rescue keeps the recording beside the text";
    EXPECT_TRUE(QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")}).isEmpty());
}

// Where no route takes the paste keys (KDE without the RemoteDesktop portal), the first text
// rescued says why and where it is, once a run; the route's reason goes to the log. Later ones
// say what every text that did not arrive says.
TEST_F(DictationControllerTest, WhereTheDesktopTakesNoPasteKeysTheFirstRescueSaysSo)
{
    realInserter = std::make_unique<TextInserter>(pasteboard, keyPoster, contextDetector, workspace, permissionsManager, clock);
    const auto field = accessibility.makeElement(QStringLiteral("field"));
    field->setField(AccessibleRole::textArea, QString());
    accessibility.setFocus(field);
    keyPoster.setFails(true);
    const QString route = QStringLiteral("Dieser Desktop nimmt keine Tasten zum Einfügen an (RemoteDesktop-Portal: nicht "
                                         "auf dem Sitzungsbus)");
    pasteKeysRefusal = Problem::because(route);
    const struct {
        const char *spoken;
        QString reason;
    } dictations[] = {
        {"frau müller war heute beim amtsgericht",
         QStringLiteral("Dieser Desktop nimmt von Quillmar keinen Tastendruck zum Einfügen an; Strg+V im Zielfeld fügt "
                        "den Text ein")},
        {"der antrag auf genehmigung ist gestellt", QStringLiteral("Der Text kam im Zielfeld nicht an")},
    };
    for (const auto &d : dictations) {
        QDir(folder.path() + QStringLiteral("/rescue")).removeRecursively();
        const qsizetype before = notifications.posted.size();
        dictateAndFinish(QString::fromUtf8(d.spoken));
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            clock.advance(50ms);
            return notifications.posted.size() > before && controller->phase() == DictationPhase::idle();
        })) << d.spoken;
        EXPECT_TRUE(notifications.posted.last().body.startsWith(
            d.reason + QStringLiteral(". Der Text liegt in der Zwischenablage und im Rettungsordner.")))
            << notifications.posted.last().body.toStdString();
        ASSERT_EQ(rescuedTexts().size(), 1) << d.spoken;
        EXPECT_EQ(clipboard, rescuedTexts().first()) << "on the clipboard for Strg+V";
    }
    EXPECT_EQ(LogReader::messages(QStringLiteral("insert")).filter(QStringLiteral("Kein Tastendruck zum Einfügen möglich: ")),
              QStringList{QStringLiteral("Kein Tastendruck zum Einfügen möglich: ") + route});
    EXPECT_EQ(statistics.dictationCount(), 0);
}

TEST_F(DictationControllerTest, InsertionErrorRescuesTheText)
{
    insertError = true;
    dictateAndFinish(QStringLiteral("Hallo"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    EXPECT_EQ(rescuedTexts().size(), 1);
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
    desktop = DesktopReport{QStringLiteral("GNOME (Wayland)"),
                            {{DesktopReport::hotkey, QStringLiteral("GNOME-Tastenkürzel"), QStringLiteral("nur Umschalten")},
                             {DesktopReport::paste, QStringLiteral("Mutter-Fernsteuerung"), {}},
                             {DesktopReport::frontmost, {}, QStringLiteral("Für Wayland-Programme unbekannt")},
                             {DesktopReport::overlay, {}, {}}}};
    controller->writeDiagnostics();
    const QString log = LogReader::text();
    EXPECT_TRUE(log.contains(QStringLiteral("[diag] --- Diagnose ---\n  ")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Mikrofon: granted\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Phase: Bereit\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Engine: PocketSphinx (klassisch), Sprache: de-DE\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Mikrofon: Systemvorgabe (verfügbar: 1)\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Gerettete Diktate vorhanden: ")));
    // Each need in the report's order: the route, its limit, or what is missing.
    EXPECT_TRUE(log.contains(QStringLiteral("\n  Desktop: GNOME (Wayland)\n"
                                            "  Hotkey: GNOME-Tastenkürzel – nur Umschalten\n"
                                            "  Einfügen: Mutter-Fernsteuerung\n"
                                            "  Vordergrund-Programm: fehlt – Für Wayland-Programme unbekannt\n"
                                            "  Einblendung: fehlt")));
}

TEST_F(DictationControllerTest, HistoryKeepsACopyOfTheRecordingThatIsThenDeleted)
{
    settings.historyKeepAudio = true;
    dictateAndFinish(QStringLiteral("hallo"));
    ASSERT_TRUE(waitForIdleAfterInsert());
    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_TRUE(history.existingAudioPath(history.entries().first()).has_value());
    EXPECT_TRUE(QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")}).isEmpty());
}
