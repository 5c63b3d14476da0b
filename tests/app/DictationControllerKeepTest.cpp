// What a dictation keeps when no text, or not the whole text, comes of it: a recognizer that
// fails or takes too long keeps the recording in the rescue folder, a text whose end may be missing
// goes in and is kept beside, and the user's clipboard comes back after an insertion that arrived.

#include "DictationControllerFixture.h"

#include "platform/fakes/FakeSpeechAnalyzer.h"
#include "platform/fakes/FakeSpeechRecognizer.h"
#include "speech/ClassicTranscriber.h"
#include "speech/SpeechAnalyzerTranscriber.h"

namespace {

const QString kGermanId = QStringLiteral("de-DE");

class DictationKeepTest : public DictationControllerTest {
public:
    QStringList rescueFiles() const
    {
        return QDir(folder.path() + QStringLiteral("/rescue")).entryList(QDir::Files, QDir::Name);
    }
    QStringList recordingsLeft() const
    {
        return QDir(AudioRecorder::recordingsFolder()).entryList({QStringLiteral("*.caf")});
    }

    // The classic engine over the fake recognizer; the test plays the recognizer.
    void useClassicEngine(std::chrono::milliseconds bound = ClassicTranscriber::defaultFinishTimeout)
    {
        recognizers.install(kGermanId);
        makeEngine = [this, bound] { return ClassicTranscriber::create(recognizers, bound); };
    }
    // The analyzer over the fake analysis service; the test plays the analyzer.
    void useAnalyzer()
    {
        analyzers.setFinalizeEndsResults(true);
        analyzers.setFinishBound(SpeechAnalyzerService::kDefaultFinishBound);
        makeEngine = [this] { return SpeechAnalyzerTranscriber::create(analyzers); };
    }

    FakeSpeechRecognizerService recognizers;
    FakeSpeechAnalyzerService analyzers;
};

} // namespace

// A failed recognition says nothing about the speech: the error is shown as it was, and the
// recording goes to the rescue folder, also when the recognizer failed while the key was held.
TEST_F(DictationKeepTest, ARecognizerFailureKeepsTheRecordingAndSaysSo)
{
    struct Case {
        const char *name;
        // Arranges the engine; the dictation begins after it.
        std::function<void(DictationKeepTest &)> arrange;
        // Runs while the key is held.
        std::function<void(DictationKeepTest &)> whileHeld;
        // Runs once the key is let go.
        std::function<void(DictationKeepTest &)> afterRelease;
    };
    const Case cases[] = {
        {"the recognizer fails once the key is let go", [](DictationKeepTest &) {}, [](DictationKeepTest &) {},
         [](DictationKeepTest &t) {
             t.transcriber->finishError = QStringLiteral("Modell abgestürzt");
             t.transcriber->complete(QString());
         }},
        {"the classic engine fails while the key is held", [](DictationKeepTest &t) { t.useClassicEngine(); },
         [](DictationKeepTest &t) { t.recognizers.lastTask()->deliverFailure(QStringLiteral("Modell abgestürzt")); },
         [](DictationKeepTest &) {}},
        {"the analyzer fails while the key is held", [](DictationKeepTest &t) { t.useAnalyzer(); },
         [](DictationKeepTest &t) { t.analyzers.lastModule()->failResults(QStringLiteral("Modell abgestürzt")); },
         [](DictationKeepTest &) {}},
    };
    settings.playStopSound = true;
    const QString error = QStringLiteral("Transkription fehlgeschlagen: Modell abgestürzt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.path() + QStringLiteral("/rescue")).removeRecursively();
        sounds.clear();
        notifications.posted.clear();
        makeEngine = nullptr;
        c.arrange(*this);
        controller->beginDictation();
        ASSERT_EQ(controller->phase(), DictationPhase::recording());
        c.whileHeld(*this);
        clock.advance(1200ms);
        controller->endDictation();
        c.afterRelease(*this);

        ASSERT_TRUE(waitForPhase(DictationPhase::error(error)));
        EXPECT_TRUE(windows.overlayShown);
        EXPECT_TRUE(controller->recordingRescued());
        EXPECT_EQ(sounds.played().count(QStringLiteral("error")), 1) << "one sound for the one failure";
        EXPECT_TRUE(recordingsLeft().isEmpty());
        ASSERT_EQ(rescueFiles().size(), 2) << rescueFiles().join(u' ').toStdString() << ": the note and the recording";
        EXPECT_EQ(rescuedTexts(), QStringList{QStringLiteral("(nur Tonaufnahme – ") + error + u')'});
        ASSERT_EQ(notifications.posted.size(), 1);
        EXPECT_EQ(notifications.posted[0].body,
                  error + QStringLiteral(". Text war noch keiner erkannt; die Aufnahme liegt im Rettungsordner."));
        EXPECT_TRUE(inserted.isEmpty());
        EXPECT_TRUE(history.entries().isEmpty());
        clock.advance(2200ms);
        ASSERT_TRUE(waitForPhase(DictationPhase::idle()));
    }
}

// A recognizer slower than the final-text bound has said nothing yet: that is no silence. The
// recording is kept and the overlay says so, where a recognizer that finished with nothing is
// "Nichts gehört".
TEST_F(DictationKeepTest, TheBoundReachedBeforeAnyTextKeepsTheRecording)
{
    struct Case {
        const char *name;
        std::function<void(DictationKeepTest &)> arrange;
        bool tooSlow;
    };
    const Case cases[] = {
        {"the analyzer decodes on past its bound",
         [](DictationKeepTest &t) {
             t.useAnalyzer();
             t.analyzers.setFinalizeEndsResults(false);
             t.analyzers.setFinishBound(1ms);
         },
         true},
        {"the classic engine gives no final text within its bound", [](DictationKeepTest &t) { t.useClassicEngine(1ms); },
         true},
        {"the analyzer finishes with nothing", [](DictationKeepTest &t) { t.useAnalyzer(); }, false},
    };
    const QString reason = QStringLiteral("Die Erkennung hat zu lange gebraucht – die Aufnahme ist aufbewahrt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder.path() + QStringLiteral("/rescue")).removeRecursively();
        notifications.posted.clear();
        c.arrange(*this);
        dictate(1200ms);
        if (!c.tooSlow) {
            ASSERT_TRUE(waitForPhase(DictationPhase::notice(QStringLiteral("Nichts gehört"))));
            EXPECT_FALSE(controller->recordingRescued());
            EXPECT_TRUE(rescueFiles().isEmpty());
            EXPECT_TRUE(recordingsLeft().isEmpty()) << "nothing was heard: nothing to keep";
            clock.advance(1600ms);
            ASSERT_TRUE(waitForPhase(DictationPhase::idle()));
            continue;
        }
        ASSERT_TRUE(waitForPhase(DictationPhase::error(QStringLiteral("Die Erkennung hat zu lange gebraucht"))));
        EXPECT_TRUE(controller->recordingRescued()) << "the overlay's line: the recording lies in the rescue folder";
        EXPECT_TRUE(recordingsLeft().isEmpty());
        EXPECT_EQ(rescueFiles().size(), 2) << rescueFiles().join(u' ').toStdString();
        EXPECT_EQ(rescuedTexts(), QStringList{QStringLiteral("(nur Tonaufnahme – ") + reason + u')'});
        ASSERT_EQ(notifications.posted.size(), 1);
        EXPECT_EQ(notifications.posted[0].body,
                  reason + QStringLiteral(". Text war noch keiner erkannt; die Aufnahme liegt im Rettungsordner."));
        EXPECT_TRUE(inserted.isEmpty());
        clock.advance(2200ms);
        ASSERT_TRUE(waitForPhase(DictationPhase::idle()));
    }
}

// Cut short by the bound, the preview text goes in and is kept with the recording; the clipboard
// is the user's again afterwards, as after any insertion that arrived.
TEST_F(DictationKeepTest, ACutShortDictationGivesTheClipboardBack)
{
    realInserter = std::make_unique<TextInserter>(pasteboard, keyPoster, contextDetector, workspace, permissionsManager, clock);
    // The field in front: a paste appends the clipboard's text.
    const auto field = accessibility.makeElement(QStringLiteral("field"));
    field->setField(AccessibleRole::textField, QStringLiteral("Vermerk: "));
    accessibility.setFocus(field);
    const Subscription pasting = keyPoster.pasted.subscribe([&] {
        field->text = field->text.valueOr(QString()) + pasteboard.string().value_or(QString());
    });
    pasteboard.setContents({{{Pasteboard::plainTextType, "vorher"}}});

    dictate(1200ms);
    ASSERT_TRUE(transcriber);
    transcriber->cut = true;
    transcriber->complete(QStringLiteral("Hallo Welt"));
    // The inserter's waits are on the test clock.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        clock.advance(50ms);
        return statistics.dictationCount() == 1;
    }));
    EXPECT_EQ(field->text.valueOr(QString()), QStringLiteral("Vermerk: Hallo Welt."));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("vorher"));
    EXPECT_TRUE(clipboard.isEmpty()) << "the rescue beside the insertion leaves the clipboard alone";
    EXPECT_EQ(rescuedTexts(), QStringList{QStringLiteral("Hallo Welt.")});
    EXPECT_EQ(QDir(folder.path() + QStringLiteral("/rescue")).entryList({QStringLiteral("*.caf")}).size(), 1);
    ASSERT_EQ(notifications.posted.size(), 1);
    EXPECT_EQ(notifications.posted[0].title, QStringLiteral("Diktat eingefügt, aber vielleicht unvollständig"));
    EXPECT_EQ(notifications.posted[0].body,
              QStringLiteral("Das Ende des Diktats fehlt möglicherweise, die Aufnahme ist aufbewahrt. Der eingefügte "
                             "Text liegt mit der Aufnahme im Rettungsordner.\n\n„Hallo Welt.…“"));
}
