// Real recognition through the PocketSphinx backend, on a human recording from Debian's
// pocketsphinx-testdata. Skips when the model or the recording is not installed.

#include "platform/core/AudioConverter.h"
#include "platform/fakes/FakeAudioEngine.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "speech/ClassicTranscriber.h"

#include "TranscriberTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using namespace TranscriberTest;

namespace {

const QString kRecording = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");
const QString kSpoken = QStringLiteral("go forward ten meters");
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
constexpr AudioFormat kRecordingFormat{16000, 1};
// Decoding runs several times faster than real time; this bound only catches a hang.
constexpr auto kRecognitionDeadline = 30s;

std::vector<float> readRecording()
{
    return FakeAudioEngine::readRaw16(kRecording);
}

// The recording as a microphone in another format would deliver it.
std::vector<float> inFormat(const std::vector<float> &samples, AudioFormat format)
{
    if (format == kRecordingFormat)
        return samples;
    AudioConverter converter(kRecordingFormat, format);
    std::vector<float> out;
    converter.convert(AudioBuffer(samples.data(), std::uint32_t(samples.size()), kRecordingFormat), out, true);
    return out;
}

bool haveEnglishModel()
{
    return QFileInfo::exists(SpeechRecognizerPocketSphinx::defaultSystemModelFolder() + QStringLiteral("/en-us/mdef"));
}

class PocketSphinxRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveEnglishModel())
            GTEST_SKIP() << "pocketsphinx-en-us is not installed";
        if (!QFileInfo::exists(kRecording))
            GTEST_SKIP() << "pocketsphinx-testdata is not installed";
        recording = readRecording();
    }

    std::vector<float> recording;
};

} // namespace

TEST_F(PocketSphinxRecognitionTest, StreamedRecordingGivesPartialsThenTheFinalText)
{
    struct Case {
        const char *name;
        AudioFormat microphone;
        std::uint32_t bufferFrames;
    };
    const Case cases[] = {
        {"16 kHz mono in 100 ms buffers", {16000, 1}, 1600},
        {"48 kHz stereo in 10 ms buffers", {48000, 2}, 480},
    };
    SpeechRecognizerPocketSphinx service;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> audio = inFormat(recording, c.microphone);
        // Bounded only against a hang: the program's bound would cut the text on a loaded machine.
        auto transcriber = ClassicTranscriber::create(service, kRecognitionDeadline);
        QStringList partials;
        std::shared_ptr<FinishOutcome> outcome;
        bool partialBeforeFinal = false;
        QObject::connect(transcriber.get(), &StreamingTranscriber::partialResult, [&](const QString &text) {
            partials << text;
            if (!outcome || !outcome->done)
                partialBeforeFinal = true;
        });
        transcriber->begin(kEnglish, true);

        // The recorder's thread feeds the buffers, as it does while the key is held.
        std::thread capture([&] {
            const std::size_t stride = std::size_t(c.bufferFrames) * c.microphone.channelCount;
            for (std::size_t offset = 0; offset < audio.size(); offset += stride) {
                const auto frames = std::uint32_t(std::min(stride, audio.size() - offset) / c.microphone.channelCount);
                transcriber->append(AudioBuffer(audio.data() + offset, frames, c.microphone));
            }
        });
        capture.join();
        outcome = startFinish(transcriber);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, kRecognitionDeadline));
        ASSERT_FALSE(outcome->error) << outcome->error->errorDescription().toStdString();
        EXPECT_EQ(outcome->text, kSpoken);
        EXPECT_TRUE(partialBeforeFinal);
        ASSERT_FALSE(partials.isEmpty());
        // Partials carry the whole text so far (early words may still be revised).
        EXPECT_TRUE(std::any_of(partials.begin(), partials.end(),
                                [](const QString &p) { return p.startsWith(QStringLiteral("go forward")); }))
            << partials.join(QLatin1Char('|')).toStdString();
    }
}

// A dictation of minutes: closing it as one utterance took longer than the bound on finish(), which
// then settled for the last partial text. Cut at the pauses, the whole text arrives. How long that
// takes is measured by the speech benchmark (release to text after minutes), not here.
TEST_F(PocketSphinxRecognitionTest, ADictationOfMinutesGivesItsWholeFinalText)
{
    constexpr auto dictation = 180s;
    const std::vector<float> pause(kRecordingFormat.sampleRate, 0.0f);
    std::vector<float> audio;
    int repeats = 0;
    while (audio.size() < std::size_t(dictation.count()) * kRecordingFormat.sampleRate) {
        audio.insert(audio.end(), recording.begin(), recording.end());
        audio.insert(audio.end(), pause.begin(), pause.end());
        ++repeats;
    }
    QStringList expected;
    for (int i = 0; i < repeats; ++i)
        expected << kSpoken;

    SpeechRecognizerPocketSphinx service;
    // Bounded only against a hang: a loaded machine may take its time.
    auto transcriber = ClassicTranscriber::create(service, kRecognitionDeadline);
    QString partial;
    QObject::connect(transcriber.get(), &StreamingTranscriber::partialResult, [&](const QString &text) { partial = text; });
    transcriber->begin(kEnglish, true);
    constexpr std::size_t bufferFrames = 1600;
    for (std::size_t offset = 0; offset < audio.size(); offset += bufferFrames)
        transcriber->append(AudioBuffer(audio.data() + offset,
                                        std::uint32_t(std::min(bufferFrames, audio.size() - offset)), kRecordingFormat));
    // At the microphone's pace decoding keeps up with the speaker; fed at once, the key is let go
    // only when the decoder has caught up, as it would have by then.
    const QString allButTheLast = QStringList(expected.mid(1)).join(QLatin1Char(' '));
    // Three minutes of audio on one thread: about 40 s here, over 300 s beside four busy loops a core.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return partial.startsWith(allButTheLast); }, 30 * kRecognitionDeadline))
        << partial.toStdString();
    auto outcome = startFinish(transcriber);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, 2 * kRecognitionDeadline));
    ASSERT_FALSE(outcome->error);
    EXPECT_FALSE(transcriber->finishWasCut());
    EXPECT_EQ(outcome->text, expected.join(QLatin1Char(' ')));
    EXPECT_EQ(partial, outcome->text) << "the last partial shows the whole text too";
}

TEST_F(PocketSphinxRecognitionTest, CancelStopsTheWorkerAndFinishReturnsNothing)
{
    SpeechRecognizerPocketSphinx service;
    auto transcriber = ClassicTranscriber::create(service);
    transcriber->begin(kEnglish, true);
    transcriber->append(AudioBuffer(recording.data(), std::uint32_t(recording.size() / 2), kRecordingFormat));
    auto outcome = startFinish(transcriber);
    transcriber->cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(outcome->text, QString());
}

TEST_F(PocketSphinxRecognitionTest, LanguagesWithoutAModelAreNotInstalled)
{
    SpeechRecognizerPocketSphinx service;
    auto transcriber = ClassicTranscriber::create(service);
    try {
        transcriber->begin(QLocale(QLocale::German, QLocale::Germany), true);
        ADD_FAILURE() << "begin did not fail";
    } catch (const TranscriptionError &error) {
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Spracherkennung nicht verfügbar: Für de-DE ist kein Erkenner installiert. ")
                                                + service.installAdvice(QStringLiteral("de-DE")));
    }
    // A folder name that would leave the models folder names no model.
    EXPECT_FALSE(service.makeRecognizer(QStringLiteral("../en-US")));
    EXPECT_FALSE(service.makeRecognizer(QString()));

    // Without the system model English is not installed either.
    SpeechRecognizerPocketSphinx withoutSystemModel({}, TestSupport::homeFolder() + QStringLiteral("/no-such-model"));
    EXPECT_FALSE(withoutSystemModel.makeRecognizer(QStringLiteral("en-US")));
}

TEST_F(PocketSphinxRecognitionTest, AModelFolderInTheProgramFolderInstallsALanguage)
{
    // A German model would be laid out like this; the English files stand in for it.
    const QString system = SpeechRecognizerPocketSphinx::defaultSystemModelFolder();
    const QString folder = TestSupport::homeFolder() + QStringLiteral("/models/de-DE");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(system + QStringLiteral("/en-us"), folder + QStringLiteral("/acoustic")));
    ASSERT_TRUE(QFile::link(system + QStringLiteral("/en-us-phone.lm.bin"), folder + QStringLiteral("/de-phone.lm.bin")));
    ASSERT_TRUE(QFile::link(system + QStringLiteral("/en-us.lm.bin"), folder + QStringLiteral("/de.lm.bin")));
    ASSERT_TRUE(QFile::link(system + QStringLiteral("/cmudict-en-us.dict"), folder + QStringLiteral("/de.dict")));

    std::mutex notesMutex;
    QStringList notes;
    SpeechRecognizerPocketSphinx service(
        [&](const QString &message) {
            std::lock_guard lock(notesMutex);
            notes << message;
        },
        SpeechRecognizerPocketSphinx::defaultSystemModelFolder(), TestSupport::homeFolder() + QStringLiteral("/models"));
    auto recognizer = service.makeRecognizer(QStringLiteral("de-DE"));
    ASSERT_TRUE(recognizer);
    EXPECT_TRUE(recognizer->isAvailable());
    EXPECT_TRUE(recognizer->supportsOnDeviceRecognition());

    auto transcriber = ClassicTranscriber::create(service, kRecognitionDeadline);
    // Hints the model's dictionary lacks are noted and ignored.
    transcriber->setContextualStrings({QStringLiteral("forward"), QStringLiteral("Betreuungsgericht"), QStringLiteral("ten meters")});
    transcriber->begin(QLocale(QLocale::German, QLocale::Germany), true);
    transcriber->append(AudioBuffer(recording.data(), std::uint32_t(recording.size()), kRecordingFormat));
    auto outcome = startFinish(transcriber);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, kRecognitionDeadline));
    EXPECT_EQ(outcome->text, kSpoken);
    std::lock_guard lock(notesMutex);
    EXPECT_EQ(notes, QStringList(QStringLiteral("1 von 3 Fachbegriffen fehlen im Wörterbuch des Modells und bleiben unberücksichtigt.")));
}

TEST_F(PocketSphinxRecognitionTest, AudioThatEndsWithoutSpeechGivesAnEmptyText)
{
    struct Case {
        const char *name;
        std::vector<float> audio;
    };
    const Case cases[] = {
        {"no audio at all", {}},
        {"half a second of silence", std::vector<float>(8000, 0.0f)},
    };
    SpeechRecognizerPocketSphinx service;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto transcriber = ClassicTranscriber::create(service, kRecognitionDeadline);
        transcriber->begin(kEnglish, true);
        if (!c.audio.empty())
            transcriber->append(AudioBuffer(c.audio.data(), std::uint32_t(c.audio.size()), kRecordingFormat));
        auto outcome = startFinish(transcriber);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, kRecognitionDeadline));
        EXPECT_FALSE(outcome->error);
        EXPECT_EQ(outcome->text, QString());
    }
}
