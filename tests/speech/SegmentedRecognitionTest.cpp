// The recognition worker over a scripted decoder: the audio is cut into utterances at pauses and
// the texts are joined, and a decoder that hangs while it closes an utterance never holds up the
// main thread.

#include "platform/linux/pocketsphinx/SegmentedRecognitionTask.h"
#include "speech/ClassicTranscriber.h"

#include "TranscriberTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <vector>

using namespace std::chrono_literals;
using namespace TranscriberTest;

namespace {

constexpr AudioFormat kFormat{16000, 1};
constexpr float kSpeech = 0.25f;
constexpr auto kLongestHang = 10s;
const QStringList kWords{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei"), QStringLiteral("vier")};

// What the scripted decoders of one test did, and the switch that makes closing hang.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    bool hangOnClose = false;
    bool hanging = false;
    bool released = false;
    // Samples in each utterance closed so far, over all decoders.
    std::vector<std::size_t> closedLengths;
    // Samples of each call that handed the decoder audio.
    std::vector<std::size_t> handed;
    int decodersGivenBack = 0;

    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool isHanging()
    {
        std::lock_guard lock(mutex);
        return hanging;
    }
    int givenBack()
    {
        std::lock_guard lock(mutex);
        return decodersGivenBack;
    }
};

// Samples above zero are speech; utterance n is heard as the n-th word.
class ScriptedDecoder final : public UtteranceDecoder {
public:
    explicit ScriptedDecoder(Script &script) : m_script(script) {}

    void startUtterance() override
    {
        m_heard = false;
        m_samples = 0;
    }
    void process(const std::int16_t *samples, std::size_t count) override
    {
        {
            std::lock_guard lock(m_script.mutex);
            m_script.handed.push_back(count);
        }
        m_inSpeech = std::any_of(samples, samples + count, [](std::int16_t s) { return s > 0; });
        m_heard = m_heard || m_inSpeech;
        m_samples += count;
    }
    bool inSpeech() const override { return m_inSpeech; }
    QString hypothesis() override { return m_heard ? kWords.value(m_utterance % kWords.size()) : QString(); }
    QString endUtterance() override
    {
        std::unique_lock lock(m_script.mutex);
        if (m_script.hangOnClose) {
            // Bounded, so that code which waits for the decoder fails the test instead of hanging it.
            m_script.hanging = true;
            m_script.changed.wait_for(lock, kLongestHang, [&] { return m_script.released; });
            m_script.hanging = false;
        }
        m_script.closedLengths.push_back(m_samples);
        const QString text = hypothesis();
        if (m_heard)
            ++m_utterance;
        return text;
    }
    int unknownHints(const QStringList &) override { return 0; }

private:
    Script &m_script;
    bool m_inSpeech = false;
    bool m_heard = false;
    std::size_t m_samples = 0;
    int m_utterance = 0;
};

UtteranceDecoderSource scriptedDecoders(Script &script)
{
    return {[&script] { return std::make_unique<ScriptedDecoder>(script); },
            [&script](std::unique_ptr<UtteranceDecoder>) {
                std::lock_guard lock(script.mutex);
                ++script.decodersGivenBack;
            }};
}

class ScriptedRecognizer final : public SpeechRecognizer {
public:
    explicit ScriptedRecognizer(Script &script) : m_script(script) {}
    QString localeIdentifier() const override { return QStringLiteral("de-DE"); }
    bool isAvailable() const override { return true; }
    bool supportsOnDeviceRecognition() const override { return true; }
    std::unique_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                           SpeechRecognitionHandler handler) override
    {
        return std::make_unique<SegmentedRecognitionTask>(std::move(request), std::move(handler),
                                                          scriptedDecoders(m_script), QStringLiteral("kein Modell"));
    }

private:
    Script &m_script;
};

class ScriptedService final : public SpeechRecognizerService {
public:
    explicit ScriptedService(Script &script) : m_script(script) {}
    SpeechAuthorizationStatus authorizationStatus() const override { return SpeechAuthorizationStatus::authorized; }
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &) override
    {
        return std::make_unique<ScriptedRecognizer>(m_script);
    }
    bool hasRecognizer(const QString &) const override { return true; }
    bool hasAnyRecognizer() const override { return true; }
    QString installAdvice(const QString &) const override { return {}; }

private:
    Script &m_script;
};

// Speech and pauses, in seconds: {1.0, -0.5} is a second of speech, then half a second of silence.
std::vector<float> audioOf(std::initializer_list<double> stretches)
{
    std::vector<float> samples;
    for (const double seconds : stretches)
        samples.insert(samples.end(), std::size_t(std::abs(seconds) * kFormat.sampleRate), seconds > 0 ? kSpeech : 0.0f);
    return samples;
}

void feed(StreamingTranscriber &transcriber, const std::vector<float> &samples, std::size_t buffer = 1600)
{
    for (std::size_t offset = 0; offset < samples.size(); offset += buffer)
        transcriber.append(AudioBuffer(samples.data() + offset, std::uint32_t(std::min(buffer, samples.size() - offset)), kFormat));
}

class SegmentedRecognitionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The workers end on their own once nothing holds them; the script must outlive them.
        script.release();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return script.givenBack() == decodersStarted; }))
            << "a worker did not give its decoder back";
    }

    std::shared_ptr<ClassicTranscriber> begin(std::chrono::milliseconds bound = ClassicTranscriber::defaultFinishTimeout)
    {
        auto transcriber = ClassicTranscriber::create(service, bound);
        QObject::connect(transcriber.get(), &StreamingTranscriber::partialResult, [this](const QString &text) { partials << text; });
        transcriber->begin(QLocale(QLocale::German, QLocale::Germany), true);
        ++decodersStarted;
        return transcriber;
    }

    Script script;
    ScriptedService service{script};
    QStringList partials;
    int decodersStarted = 0;
};

} // namespace

TEST_F(SegmentedRecognitionTest, PausesCutTheAudioIntoUtterancesWhoseTextsAreJoined)
{
    const std::size_t longest = std::size_t(SegmentedRecognitionTask::longestUtterance.count()) * kFormat.sampleRate;
    // A pause is heard with the stretch of audio the decoder is handed that holds it.
    const std::size_t batch = std::size_t(SegmentedRecognitionTask::decodeBatch.count()) * std::size_t(kFormat.sampleRate) / 1000;
    struct Case {
        const char *name;
        std::vector<float> audio;
        QString text;
        // No utterance the decoder closed was longer than this (in samples).
        std::size_t longestClosed;
        // One of the partial texts; a partial carries the closed utterances, not only the open one.
        QString partial = {};
    };
    const Case cases[] = {
        {"three stretches with pauses", audioOf({-0.3, 2.0, -0.5, 1.5, -0.5, 1.0}), "eins zwei drei",
         std::size_t(2.4 * kFormat.sampleRate) + batch, "eins zwei"},
        {"trailing pause", audioOf({1.0, -1.0}), "eins", std::size_t(1.2 * kFormat.sampleRate) + batch},
        {"speech without any pause", audioOf({2.2 * SegmentedRecognitionTask::longestUtterance.count()}), "eins zwei drei",
         longest + std::size_t(kFormat.sampleRate)},
        {"silence only", audioOf({-2.0}), "", std::size_t(2.1 * kFormat.sampleRate)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(script.mutex);
            script.closedLengths.clear();
        }
        partials.clear();
        auto transcriber = begin();
        feed(*transcriber, c.audio);
        auto outcome = startFinish(transcriber);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, 30s));
        EXPECT_FALSE(outcome->error);
        EXPECT_EQ(outcome->text, c.text);
        EXPECT_FALSE(transcriber->finishWasCut());
        if (!c.partial.isEmpty()) {
            EXPECT_TRUE(TestSupport::waitUntil([&] { return partials.contains(c.partial); }))
                << partials.join(QLatin1Char('|')).toStdString();
        }
        std::lock_guard lock(script.mutex);
        ASSERT_FALSE(script.closedLengths.empty());
        EXPECT_LE(*std::max_element(script.closedLengths.begin(), script.closedLengths.end()), c.longestClosed);
    }
}

// A microphone delivers 10 ms at a time; the decoder is handed longer stretches, all of the audio.
TEST_F(SegmentedRecognitionTest, MicrophoneBuffersReachTheDecoderInStretches)
{
    constexpr std::size_t kMicrophoneBuffer = 160;
    const std::size_t batch = std::size_t(SegmentedRecognitionTask::decodeBatch.count()) * std::size_t(kFormat.sampleRate) / 1000;
    const std::vector<float> audio = audioOf({1.5, -1.0, 0.75});
    auto transcriber = begin();
    feed(*transcriber, audio, kMicrophoneBuffer);
    auto outcome = startFinish(transcriber);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, 30s));
    EXPECT_EQ(outcome->text, QStringLiteral("eins zwei"));
    std::lock_guard lock(script.mutex);
    ASSERT_FALSE(script.handed.empty());
    EXPECT_EQ(std::accumulate(script.handed.begin(), script.handed.end(), std::size_t(0)), audio.size());
    for (std::size_t i = 0; i + 1 < script.handed.size(); ++i)
        EXPECT_GE(script.handed[i], batch) << "call " << i;
}

// Closing an utterance can take many seconds; neither the bound on finish() nor a cancel may
// wait for it.
TEST_F(SegmentedRecognitionTest, AHangingDecoderHoldsUpNeitherFinishNorCancel)
{
    constexpr auto bound = 300ms;
    {
        std::lock_guard lock(script.mutex);
        script.hangOnClose = true;
    }

    auto finishing = begin(bound);
    feed(*finishing, audioOf({1.0}));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return partials.contains(QStringLiteral("eins")); }));
    auto outcome = startFinish(finishing);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return script.isHanging(); }));
    // The bound ends finish() with the text so far; the run is dropped while the decoder hangs.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, 10 * bound));
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(outcome->text, QStringLiteral("eins"));
    EXPECT_TRUE(finishing->finishWasCut()) << "the end may be missing";
    finishing.reset();
    EXPECT_TRUE(script.isHanging());

    auto cancelled = begin(bound);
    feed(*cancelled, audioOf({1.0}));
    auto cancelledOutcome = startFinish(cancelled);
    cancelled->cancel();
    cancelled.reset();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return cancelledOutcome->done; }));
    EXPECT_EQ(cancelledOutcome->text, QString());
    EXPECT_EQ(script.givenBack(), 0) << "both workers still hang; nothing waited for them";
}
