#include "speech/ClassicTranscriber.h"

#include "platform/fakes/FakeSpeechRecognizer.h"

#include "TranscriberTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using namespace TranscriberTest;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QString kGermanId = QStringLiteral("de-DE");
// Short enough for a unit test, long enough that no test event races it by accident.
constexpr auto kShortTimeout = 150ms;
const AudioFormat kMicrophone{48000, 1};

class ClassicTranscriberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearLog();
        service.install(kGermanId);
    }

    std::shared_ptr<ClassicTranscriber> begun(std::chrono::milliseconds timeout = ClassicTranscriber::defaultFinishTimeout)
    {
        auto transcriber = ClassicTranscriber::create(service, timeout);
        transcriber->begin(kGerman, true);
        return transcriber;
    }

    FakeSpeechRecognizerService service;
};

} // namespace

TEST_F(ClassicTranscriberTest, BeginFailuresStartNothingAndLeaveNoRun)
{
    struct Case {
        const char *name;
        SpeechAuthorizationStatus status;
        std::optional<FakeSpeechRecognizerService::Installed> installed;
        QString description;
        QString advice = {};
    };
    const Case cases[] = {
        {"not authorized", SpeechAuthorizationStatus::denied, FakeSpeechRecognizerService::Installed{},
         QStringLiteral("Keine Berechtigung für Spracherkennung.")},
        {"authorization not asked yet", SpeechAuthorizationStatus::notDetermined, FakeSpeechRecognizerService::Installed{},
         QStringLiteral("Keine Berechtigung für Spracherkennung.")},
        {"no recognizer for the language", SpeechAuthorizationStatus::authorized, std::nullopt,
         QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert.")},
        {"no recognizer, and the platform says what to do", SpeechAuthorizationStatus::authorized, std::nullopt,
         QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert. Modell nach X legen."),
         QStringLiteral("Modell nach X legen.")},
        {"recognizer not ready", SpeechAuthorizationStatus::authorized, FakeSpeechRecognizerService::Installed{false, true},
         QStringLiteral("Spracherkennung nicht verfügbar: Der Erkenner für de-DE ist gerade nicht bereit.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeechRecognizerService fake;
        fake.setAuthorizationStatus(c.status);
        fake.setInstallAdvice(c.advice);
        if (c.installed)
            fake.install(kGermanId, *c.installed);
        auto transcriber = ClassicTranscriber::create(fake);
        try {
            transcriber->begin(kGerman, true);
            ADD_FAILURE() << "begin did not fail";
        } catch (const TranscriptionError &error) {
            EXPECT_EQ(error.errorDescription(), c.description);
        }
        EXPECT_TRUE(fake.tasks().empty());

        const ToneBuffer tone(kMicrophone, 480);
        transcriber->append(tone.view()); // no request: ignored, no crash
        auto outcome = startFinish(transcriber);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->errorDescription(), QStringLiteral("Transkription fehlgeschlagen: Keine laufende Erkennung."));
    }
}

TEST_F(ClassicTranscriberTest, RequestAsksForPartialDictationWithoutPunctuationAndOnDeviceOnlyWhenSupported)
{
    struct Case {
        bool onDeviceOnly;
        bool supportsOnDevice;
        const char *onDevice;
    };
    const Case cases[] = {
        {true, true, "required"},
        {true, false, "system"}, // still starts; recognition may then leave the machine
        {false, true, "system"},
        {false, false, "system"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.onDevice);
        FakeSpeechRecognizerService fake;
        fake.install(kGermanId, {true, c.supportsOnDevice});
        auto transcriber = ClassicTranscriber::create(fake);
        transcriber->begin(kGerman, c.onDeviceOnly);
        EXPECT_EQ(fake.transcript(),
                  QStringList({QStringLiteral("makeRecognizer(de-DE)"),
                               QStringLiteral("recognitionTask(de-DE, partial=on, hint=dictation, onDevice=%1, punctuation=off, hints=0)")
                                   .arg(QLatin1String(c.onDevice))}));
    }
}

TEST_F(ClassicTranscriberTest, ContextualStringsGoToTheRequestAndAreCountedInTheLog)
{
    const QString logged = QStringLiteral(" Fachbegriffe übergeben.");

    auto without = begun();
    EXPECT_TRUE(service.lastTask()->request()->contextualStrings.isEmpty());
    EXPECT_TRUE(logLinesEndingWith(logged).isEmpty());

    auto with = ClassicTranscriber::create(service);
    const QStringList hints{QStringLiteral("Betreuungsgericht"), QStringLiteral("Frau Özdemir"), QStringLiteral("FamFG")};
    with->setContextualStrings(hints);
    with->begin(kGerman, true);
    EXPECT_EQ(service.lastTask()->request()->contextualStrings, hints);
    const QStringList lines = logLinesEndingWith(logged);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral("[speech] 3 Fachbegriffe übergeben."))) << lines.front().toStdString();
}

TEST_F(ClassicTranscriberTest, PartialResultsReachTheCallbackLaterInOrderWithTheWholeText)
{
    auto transcriber = begun();
    QStringList partials;
    QObject::connect(transcriber.get(), &StreamingTranscriber::partialResult, [&](const QString &text) { partials << text; });
    auto task = service.lastTask();
    task->deliverResult(QStringLiteral("Sehr geehrte"), false);
    task->deliverResult(QStringLiteral("Sehr geehrte Damen"), false);
    // The hop to the main thread is asynchronous: nothing inside the handler.
    EXPECT_TRUE(partials.isEmpty());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return partials.size() == 2; }));
    EXPECT_EQ(partials, QStringList({QStringLiteral("Sehr geehrte"), QStringLiteral("Sehr geehrte Damen")}));
}

TEST_F(ClassicTranscriberTest, PartialResultPendingWhenTheTranscriberGoesIsDropped)
{
    int calls = 0;
    {
        auto transcriber = begun();
        QObject::connect(transcriber.get(), &StreamingTranscriber::partialResult, [&](const QString &) { ++calls; });
        service.lastTask()->deliverResult(QStringLiteral("Guten"), false);
    }
    ASSERT_TRUE(TestSupport::waitForPostedEvents()) << "the partial's delivery has come and gone";
    EXPECT_EQ(calls, 0);
}

namespace {

struct Event {
    enum Kind { partial, final, failure } kind;
    const char *text;
};

} // namespace

TEST_F(ClassicTranscriberTest, FirstOfFinalResultErrorOrTimeOutDecidesWhatFinishReturns)
{
    struct Case {
        const char *name;
        std::vector<Event> beforeFinish;
        std::vector<Event> afterFinish;
        // Events that come after the time-out has already ended the run.
        std::vector<Event> afterTimeout;
        QString text;
        QString error;
        // The text's end may be missing.
        bool cut = false;
    };
    const Case cases[] = {
        {"final result loses blanks and line break", {}, {{Event::final, "Guten Tag \n"}}, {}, QStringLiteral("Guten Tag"), {}},
        {"final result after partials", {{Event::partial, "Guten"}}, {{Event::partial, "Guten Tag"}, {Event::final, "Guten Tag!"}}, {},
         QStringLiteral("Guten Tag!"), {}},
        {"error after partial text keeps the text", {{Event::partial, "Guten"}}, {{Event::failure, "Verbindung verloren"}}, {},
         QStringLiteral("Guten"), {}, true},
        {"error before any text", {}, {{Event::failure, "Verbindung verloren"}}, {}, {},
         QStringLiteral("Transkription fehlgeschlagen: Verbindung verloren")},
        {"final result then error: only the first counts", {}, {{Event::final, "Ende"}, {Event::failure, "später"}}, {},
         QStringLiteral("Ende"), {}},
        {"error then final result: only the first counts", {}, {{Event::failure, "früh"}, {Event::final, "spät"}}, {}, {},
         QStringLiteral("Transkription fehlgeschlagen: früh")},
        {"error before finish is kept for it", {{Event::failure, "früh"}}, {}, {}, QString(),
         QStringLiteral("Transkription fehlgeschlagen: früh")},
        {"error before finish after partial text", {{Event::partial, " Hallo "}, {Event::failure, "früh"}}, {}, {},
         QStringLiteral("Hallo"), {}, true},
        {"final before finish", {{Event::final, "Fertig"}}, {}, {}, QStringLiteral("Fertig"), {}},
        {"silence: the time-out returns the last partial", {{Event::partial, "Akten"}, {Event::partial, "Aktenvermerk"}}, {},
         {{Event::final, "zu spät"}}, QStringLiteral("Aktenvermerk"), {}, true},
        {"silence without any text", {}, {}, {{Event::failure, "zu spät"}}, QString(), {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeechRecognizerService fake;
        fake.install(kGermanId);
        auto transcriber = ClassicTranscriber::create(fake, kShortTimeout);
        transcriber->begin(kGerman, true);
        auto task = fake.lastTask();
        const auto play = [&](const std::vector<Event> &events) {
            for (const Event &e : events) {
                if (e.kind == Event::failure)
                    task->deliverFailure(QString::fromUtf8(e.text));
                else
                    task->deliverResult(QString::fromUtf8(e.text), e.kind == Event::final);
            }
        };
        play(c.beforeFinish);
        auto outcome = startFinish(transcriber);
        play(c.afterFinish);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
        // What comes after the time-out changes nothing: the text (and the cut) show who ended it.
        play(c.afterTimeout);
        ASSERT_TRUE(TestSupport::waitForPostedEvents());
        if (c.error.isEmpty()) {
            EXPECT_FALSE(outcome->error) << outcome->error->errorDescription().toStdString();
            EXPECT_EQ(outcome->text, c.text);
            EXPECT_EQ(transcriber->finishWasCut(), c.cut);
        } else {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->errorDescription(), c.error);
        }
    }
}

TEST_F(ClassicTranscriberTest, FinishEndsTheAudioAndDropsTheRunOnlyAfterAText)
{
    auto transcriber = begun();
    auto first = service.lastTask();
    auto outcome = startFinish(transcriber);
    EXPECT_TRUE(first->request()->isAudioEnded());
    first->deliverFailure(QStringLiteral("kaputt"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error);
    // After an error the task stays until cancel() or the transcriber's end.
    EXPECT_TRUE(first->isAlive());

    // A new run starts from scratch.
    transcriber->begin(kGerman, true);
    EXPECT_FALSE(first->isAlive());
    auto second = service.lastTask();
    EXPECT_NE(first, second);
    auto again = startFinish(transcriber);
    second->deliverResult(QStringLiteral("neu"), true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return again->done; }));
    EXPECT_EQ(again->text, QStringLiteral("neu"));
    EXPECT_FALSE(second->isAlive());
}

TEST_F(ClassicTranscriberTest, CancelEndsAWaitingFinishWithAnEmptyTextOnce)
{
    auto transcriber = begun();
    auto task = service.lastTask();
    task->deliverResult(QStringLiteral("teilweise"), false);
    auto outcome = startFinish(transcriber);
    transcriber->cancel();
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(task->request()->isAudioEnded());
    EXPECT_FALSE(task->isAlive());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(outcome->text, QString());

    const QStringList before = service.transcript();
    transcriber->cancel();
    EXPECT_EQ(service.transcript(), before);

    auto after = startFinish(transcriber);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return after->done; }));
    ASSERT_TRUE(after->error);
    EXPECT_EQ(after->error->message(), QStringLiteral("Keine laufende Erkennung."));
}

TEST_F(ClassicTranscriberTest, FinishKeepsTheTranscriberAliveWhenTheCallerDropsIt)
{
    auto transcriber = begun();
    auto task = service.lastTask();
    auto outcome = startFinish(transcriber);
    transcriber.reset();
    task->deliverResult(QStringLiteral("noch da"), true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->text, QStringLiteral("noch da"));
}

TEST_F(ClassicTranscriberTest, AppendFeedsOnlyARunningRequest)
{
    auto transcriber = ClassicTranscriber::create(service);
    const ToneBuffer tone(kMicrophone, 480);
    transcriber->append(tone.view());
    transcriber->begin(kGerman, true);
    auto task = service.lastTask();
    transcriber->append(tone.view());
    transcriber->append(tone.view());
    EXPECT_EQ(task->request()->appendedFrames(), 960u);
    transcriber->cancel();
    transcriber->append(tone.view());
    EXPECT_EQ(task->request()->appendedFrames(), 960u);
}

// The capture thread appends while the main thread starts and abandons runs: the request must be
// handed between them under the lock, or the capture thread reads a request being destroyed
// (caught by the sanitizer build).
TEST_F(ClassicTranscriberTest, AppendOnTheCaptureThreadWhileRunsStartAndEnd)
{
    constexpr int kRuns = 200;
    auto transcriber = ClassicTranscriber::create(service);
    std::weak_ptr<ClassicTranscriber> weak = transcriber;
    std::atomic<bool> stop = false;
    std::atomic<int> appended = 0;
    std::thread capture([&] {
        const ToneBuffer tone(kMicrophone, 48);
        while (!stop.load()) {
            if (auto target = weak.lock())
                target->append(tone.view());
            ++appended;
        }
    });
    for (int run = 0; run < kRuns; ++run) {
        transcriber->begin(kGerman, true);
        transcriber->cancel();
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return appended.load() > kRuns; }));
    stop = true;
    capture.join();
    std::uint64_t frames = 0;
    for (const auto &task : service.tasks())
        frames += task->request()->appendedFrames();
    EXPECT_EQ(frames % 48, 0u);
}

TEST_F(ClassicTranscriberTest, TheRequestedLanguageIsLoggedAlsoWithoutARecognizer)
{
    const QString logged = QStringLiteral("[speech] Erkenner für de-DE angefordert.");
    FakeSpeechRecognizerService none;
    none.setAuthorizationStatus(SpeechAuthorizationStatus::authorized);
    auto transcriber = ClassicTranscriber::create(none);
    EXPECT_THROW(transcriber->begin(kGerman, true), TranscriptionError);
    ASSERT_EQ(logLinesEndingWith(logged).size(), 1);
    const auto running = begun();
    EXPECT_EQ(logLinesEndingWith(logged).size(), 2);
}
