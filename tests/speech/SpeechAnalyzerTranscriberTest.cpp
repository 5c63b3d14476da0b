#include "speech/SpeechAnalyzerTranscriber.h"

#include "platform/fakes/FakeSpeechAnalyzer.h"
#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"

#include "TranscriberTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace TranscriberTest;

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
constexpr AudioFormat kAnalyzerFormat{16000, 1};
constexpr AudioFormat kMicrophone{48000, 1};

// First sample of every buffer the analyzer got, to follow buffers by a marker value.
std::vector<float> markers(const std::vector<AudioBufferCopy> &buffers)
{
    std::vector<float> values;
    for (const auto &buffer : buffers)
        values.push_back(buffer.samples().empty() ? -1.0f : buffer.samples().front());
    return values;
}

class SpeechAnalyzerTranscriberTest : public ::testing::Test {
protected:
    std::shared_ptr<SpeechAnalyzerTranscriber> begun(QStringList hints = {})
    {
        auto transcriber = SpeechAnalyzerTranscriber::create(service);
        transcriber->setContextualStrings(std::move(hints));
        QObject::connect(transcriber.get(), &StreamingTranscriber::partialResult, [this](const QString &text) { partials << text; });
        transcriber->begin(kGerman, true);
        return transcriber;
    }

    QString finished(const std::shared_ptr<SpeechAnalyzerTranscriber> &transcriber)
    {
        auto outcome = startFinish(transcriber);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return outcome->done; })) << "finish() did not end";
        EXPECT_FALSE(outcome->error);
        return outcome->text;
    }

    FakeSpeechAnalyzerService service;
    QStringList partials;
};

} // namespace

TEST_F(SpeechAnalyzerTranscriberTest, BeginSetsUpOneModuleWithTheContextWhateverTheOnDeviceFlag)
{
    struct Case {
        bool onDeviceOnly;
        QStringList hints;
        const char *context;
    };
    const Case cases[] = {
        {true, {QStringLiteral("Betreuungsgericht"), QStringLiteral("FamFG")}, "setContext(general: 2)"},
        {false, {QStringLiteral("Betreuungsgericht"), QStringLiteral("FamFG")}, "setContext(general: 2)"},
        {true, {}, "setContext()"}, // an empty context is still applied
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.context);
        FakeSpeechAnalyzerService fake;
        auto transcriber = SpeechAnalyzerTranscriber::create(fake);
        transcriber->setContextualStrings(c.hints);
        transcriber->begin(kGerman, c.onDeviceOnly);
        EXPECT_EQ(fake.transcript(), QStringList({QStringLiteral("makeTranscriber(de-DE, volatile+fast)"),
                                                  QStringLiteral("bestAvailableAudioFormat"), QStringLiteral("makeAnalyzer"),
                                                  QString::fromUtf8(c.context), QStringLiteral("start")}));
        transcriber->cancel();
    }
}

TEST_F(SpeechAnalyzerTranscriberTest, ResultsBuildThePartialAndTheFinalText)
{
    struct Result {
        const char *text;
        bool isFinal;
    };
    struct Case {
        const char *name;
        std::vector<Result> results;
        QStringList partials;
        QString final;
    };
    const Case cases[] = {
        {"two finals and a volatile join without separator",
         {{"Sehr ", true}, {"geehrte ", true}, {"Frau", false}},
         {QStringLiteral("Sehr"), QStringLiteral("Sehr geehrte"), QStringLiteral("Sehr geehrte Frau")},
         QStringLiteral("Sehr geehrte Frau")},
        {"a volatile result of blanks calls nobody", {{"   ", false}, {"Guten Tag", false}}, {QStringLiteral("Guten Tag")},
         QStringLiteral("Guten Tag")},
        {"a line break stays in the partial, not in the final", {{" Absatz\n", true}}, {QStringLiteral("Absatz\n")},
         QStringLiteral("Absatz")},
        {"a final replaces the volatile before it", {{"Akten", false}, {"Aktenvermerk ", true}},
         {QStringLiteral("Akten"), QStringLiteral("Aktenvermerk")}, QStringLiteral("Aktenvermerk")},
        {"nothing recognized", {}, {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        partials.clear();
        auto transcriber = begun();
        for (const Result &r : c.results)
            service.lastModule()->deliver(QString::fromUtf8(r.text), r.isFinal);
        EXPECT_EQ(partials, c.partials);
        EXPECT_EQ(finished(transcriber), c.final);
    }
}

TEST_F(SpeechAnalyzerTranscriberTest, AudioBeforeTheSetUpIsHandedOverFirstAndInOrder)
{
    service.holdSetup();
    auto transcriber = begun();
    const ToneBuffer first(kAnalyzerFormat, 160, 0.1f);
    const ToneBuffer second(kAnalyzerFormat, 160, 0.2f);
    const ToneBuffer duringHandOver(kAnalyzerFormat, 160, 0.3f);
    const ToneBuffer afterwards(kAnalyzerFormat, 160, 0.4f);
    transcriber->append(first.view());
    transcriber->append(second.view());
    // Audio arriving while the backlog is handed over must queue behind it.
    service.onStart([&] { transcriber->append(duringHandOver.view()); });
    service.releaseSetup();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return service.lastInput() != nullptr; }));
    transcriber->append(afterwards.view());
    const auto buffers = service.lastInput()->takeAll();
    EXPECT_EQ(markers(buffers), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // Already in the analyzer's format: passed on unchanged.
    for (const auto &buffer : buffers) {
        EXPECT_EQ(buffer.format(), kAnalyzerFormat);
        EXPECT_EQ(buffer.frameLength(), 160u);
    }
    transcriber->cancel();
}

TEST_F(SpeechAnalyzerTranscriberTest, ConvertsIntoTheAnalyzerFormatAndFollowsAMicrophoneChange)
{
    auto transcriber = begun();
    constexpr int kBuffers = 10;
    const ToneBuffer microphone(kMicrophone, 4800);
    const ToneBuffer otherMicrophone({44100, 2}, 4410);
    for (int i = 0; i < kBuffers; ++i)
        transcriber->append(microphone.view());
    for (int i = 0; i < kBuffers; ++i)
        transcriber->append(otherMicrophone.view());
    const auto buffers = service.lastInput()->takeAll();
    std::uint64_t frames = 0;
    for (const auto &buffer : buffers) {
        EXPECT_EQ(buffer.format(), kAnalyzerFormat);
        frames += buffer.frameLength();
    }
    // One second of each microphone, at 16 kHz, less what the resampler still holds.
    EXPECT_NEAR(double(frames), 2 * kAnalyzerFormat.sampleRate, 100.0);
    transcriber->cancel();
}

// A set-up that cannot start is a failed recognition, not a dictation in which nothing was heard.
TEST_F(SpeechAnalyzerTranscriberTest, ASetUpThatCannotStartIsTheFailureFinishReports)
{
    struct Case {
        const char *name;
        bool failSetContext;
        bool failStart;
        std::optional<AudioFormat> format;
        const char *error;
    };
    const Case cases[] = {
        {"context refused", true, false, kAnalyzerFormat, "Transkription fehlgeschlagen: Kontext abgelehnt"},
        {"analyzer does not start", false, true, kAnalyzerFormat, "Transkription fehlgeschlagen: Start abgelehnt"},
        {"no compatible audio format", false, false, std::nullopt,
         "Transkription fehlgeschlagen: Die Erkennung nimmt kein Tonformat an, das sich liefern lässt."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeechAnalyzerService fake;
        fake.failSetContext(c.failSetContext);
        fake.failStart(c.failStart);
        fake.setBestFormat(c.format);
        // A failed set-up leaves the results open: nothing would ever end them.
        fake.setFinalizeEndsResults(!c.failSetContext && !c.failStart);
        auto transcriber = SpeechAnalyzerTranscriber::create(fake);
        transcriber->begin(kGerman, true);
        const ToneBuffer tone(kMicrophone, 480);
        transcriber->append(tone.view());
        auto outcome = startFinish(transcriber);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; })) << "finish() did not end";
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->errorDescription(), QString::fromUtf8(c.error));
        if (fake.lastInput()) {
            EXPECT_TRUE(fake.lastInput()->takeAll().empty());
        }
    }
}

// A failure reaches finish() also when it came while the key was still held: after some text as
// that text, whose end is missing, before any text as the failure.
TEST_F(SpeechAnalyzerTranscriberTest, FailuresAreKeptForFinish)
{
    struct Case {
        const char *name;
        const char *final;
        bool failResults;
        bool failFinalize;
        QString text;
        const char *error;
    };
    const Case cases[] = {
        {"the results fail after a final", "Guten", true, false, QStringLiteral("Guten"), nullptr},
        {"the results fail before any text", nullptr, true, false, QString(),
         "Transkription fehlgeschlagen: Modell abgestürzt"},
        {"finalization fails after a final", "Guten Tag", false, true, QStringLiteral("Guten Tag"), nullptr},
        {"finalization fails without text", nullptr, false, true, QString(),
         "Transkription fehlgeschlagen: Abschluss fehlgeschlagen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeechAnalyzerService fake;
        fake.failFinalize(c.failFinalize);
        auto transcriber = SpeechAnalyzerTranscriber::create(fake);
        transcriber->begin(kGerman, true);
        if (c.final)
            fake.lastModule()->deliver(QString::fromUtf8(c.final), true);
        if (c.failResults)
            fake.lastModule()->failResults(QStringLiteral("Modell abgestürzt"));
        auto outcome = startFinish(transcriber);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; })) << "finish() did not end";
        if (c.error) {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->errorDescription(), QString::fromUtf8(c.error));
            continue;
        }
        EXPECT_FALSE(outcome->error);
        EXPECT_EQ(outcome->text, c.text);
        EXPECT_TRUE(transcriber->finishWasCut()) << "the end of the speech may be missing";
    }
}

TEST_F(SpeechAnalyzerTranscriberTest, CancelStopsEverythingAndALaterFinishReturnsNothingAtOnce)
{
    auto transcriber = begun();
    service.lastModule()->deliver(QStringLiteral("teilweise"), false);
    auto input = service.lastInput();
    transcriber->cancel();
    EXPECT_TRUE(input->isFinished());
    EXPECT_TRUE(service.lastModule()->isStopped());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return service.transcript().contains(QStringLiteral("cancelAndFinishNow")); }));

    auto outcome = startFinish(transcriber);
    // No timer and no result is waited for: the queued wake-ups alone end it.
    ASSERT_TRUE(TestSupport::waitForPostedEvents());
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(outcome->text, QString());
}

TEST_F(SpeechAnalyzerTranscriberTest, BuffersAfterFinishAreDropped)
{
    auto transcriber = begun();
    const ToneBuffer tone(kAnalyzerFormat, 160);
    transcriber->append(tone.view());
    auto input = service.lastInput();
    EXPECT_EQ(finished(transcriber), QString());
    EXPECT_TRUE(input->isFinished());
    EXPECT_EQ(input->takeAll().size(), 1u);
    transcriber->append(tone.view());
    EXPECT_TRUE(input->takeAll().empty());
}

TEST_F(SpeechAnalyzerTranscriberTest, WithoutAWhisperModelNothingFailsAndNothingIsHeard)
{
    SpeechAnalyzerWhisper::Settings settings;
    settings.modelFolders = {TestSupport::homeFolder() + QStringLiteral("/no-models")};
    SpeechAnalyzerWhisper linux(settings);
    EXPECT_FALSE(linux.isAvailable());
    auto transcriber = SpeechAnalyzerTranscriber::create(linux);
    transcriber->begin(kGerman, false);
    const ToneBuffer tone(kMicrophone, 480);
    transcriber->append(tone.view());
    EXPECT_EQ(finished(transcriber), QString());
}

TEST_F(SpeechAnalyzerTranscriberTest, FinishIsBoundedAndSettlesForTheTextSoFar)
{
    // An analyzer that never ends its results, and a bound that runs out at once.
    service.setFinalizeEndsResults(false);
    auto transcriber = SpeechAnalyzerTranscriber::create(service, 1ms);
    transcriber->begin(kGerman, true);
    service.lastModule()->deliver(QStringLiteral("Sehr geehrte"), true);
    service.lastModule()->deliver(QStringLiteral(" Damen"), false);
    auto outcome = startFinish(transcriber);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->text, QStringLiteral("Sehr geehrte Damen"));
    EXPECT_TRUE(transcriber->finishWasCut());
    // The analyzer is told to give up its work, so nothing decodes on for a dictation that is over.
    EXPECT_TRUE(service.transcript().contains(QStringLiteral("cancelAndFinishNow")));

    auto untouched = begun();
    service.setFinalizeEndsResults(true);
    service.lastModule()->deliver(QStringLiteral("Guten Tag"), true);
    EXPECT_EQ(finished(untouched), QStringLiteral("Guten Tag"));
    EXPECT_FALSE(untouched->finishWasCut());
}

TEST_F(SpeechAnalyzerTranscriberTest, TheServiceBoundsFinishByTheAudioAfterTheLastFinal)
{
    struct Case {
        const char *name;
        std::uint32_t framesBeforeFinal;
        bool final;
        std::uint32_t framesAfterFinal;
        std::chrono::milliseconds undecoded;
    };
    // kMicrophone frames: 48 a millisecond.
    const Case cases[] = {
        {"a final: only what came after it", 24000, true, 12000, 250ms},
        {"no final yet: all the audio", 24000, false, 12000, 750ms},
        {"nothing after the final", 4800, true, 0, 0ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpeechAnalyzerService fake;
        // A bound that runs out at once, so the service's answer is seen to be the one used.
        fake.setFinishBound(1ms);
        fake.setFinalizeEndsResults(false);
        auto transcriber = SpeechAnalyzerTranscriber::create(fake);
        transcriber->begin(kGerman, true);
        const ToneBuffer before(kMicrophone, c.framesBeforeFinal);
        transcriber->append(before.view());
        if (c.final)
            fake.lastModule()->deliver(QStringLiteral("Guten Tag"), true);
        const ToneBuffer after(kMicrophone, c.framesAfterFinal);
        if (c.framesAfterFinal > 0)
            transcriber->append(after.view());
        auto outcome = startFinish(transcriber);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
        EXPECT_EQ(fake.undecodedAudioAsked(), std::vector<std::chrono::milliseconds>{c.undecoded});
        EXPECT_TRUE(transcriber->finishWasCut());
    }
    // Without an answer of its own a service keeps the one bound for every length.
    FakeSpeechAnalyzerService plain;
    EXPECT_EQ(plain.finishBound(0ms), SpeechAnalyzerService::kDefaultFinishBound);
    EXPECT_EQ(plain.finishBound(600s), SpeechAnalyzerService::kDefaultFinishBound);
}

TEST_F(SpeechAnalyzerTranscriberTest, CancelWhileFinishWaitsReachesTheAnalyzer)
{
    service.setFinalizeEndsResults(false);
    auto transcriber = begun();
    service.lastModule()->deliver(QStringLiteral("teilweise"), true);
    auto outcome = startFinish(transcriber);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return service.transcript().contains(QStringLiteral("finalizeAndFinishThroughEndOfInput")); }));
    transcriber->cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(service.transcript().contains(QStringLiteral("cancelAndFinishNow")));
    EXPECT_FALSE(transcriber->finishWasCut());
}
