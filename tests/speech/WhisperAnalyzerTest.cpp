// The analyzer service on whisper.cpp, with generated models (random weights) and generated
// speech-like audio. The words of a random model mean nothing: these tests look at the structure
// (which results come, in which order, when the work ends, which errors).

#include "platform/core/MainThread.h"
#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperDecode.h"
#include "platform/linux/whisper/WhisperModelCache.h"
#include "platform/linux/whisper/WhisperSession.h"
#include "platform/linux/whisper/WhisperWorker.h"
#include "speech/SpeechAnalyzerTranscriber.h"
#include "whisper.h"

#include "TranscriberTestSupport.h"
#include "WhisperTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using namespace WhisperTest;

namespace {

constexpr AudioFormat kWhisperFormat{16000, 1};
// Decodes of the one-layer model take milliseconds; these bounds only catch a hang.
constexpr auto kDecodeDeadline = 60s;
constexpr auto kLongDeadline = 300s;
// A preview soon after an utterance opens, so that a test does not wait the program's second for one.
constexpr auto kPreviewInterval = 100ms;
const QLocale kGerman(QLocale::German, QLocale::Germany);

struct Collected {
    std::vector<SpeechTranscriberResult> results;
    std::optional<QString> failure;
    bool ended = false;

    std::size_t finals() const
    {
        return std::size_t(std::count_if(results.begin(), results.end(), [](const auto &r) { return r.isFinal; }));
    }
    std::size_t volatiles() const { return results.size() - finals(); }
};

QCoro::Task<> collectInto(std::shared_ptr<SpeechTranscriberModule> module, std::shared_ptr<Collected> out)
{
    try {
        while (auto result = co_await module->nextResult())
            out->results.push_back(*result);
    } catch (const SpeechAnalyzerFailure &failure) {
        out->failure = failure.errorDescription();
    }
    out->ended = true;
}

QCoro::Task<> awaitTask(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await task;
    *done = true;
}

// Every call posted to the main thread before this one has run once it returns true.
bool drainMainThread()
{
    auto reached = std::make_shared<bool>(false);
    MainThread::post([reached] { *reached = true; });
    return TestSupport::waitUntil([reached] { return *reached; }, kDecodeDeadline);
}

class Notes {
public:
    NoteSink sink()
    {
        return [this](const QString &line) {
            std::unique_lock guard(m_lock);
            m_lines << line;
            if (m_holdAt.isEmpty() || !line.contains(m_holdAt))
                return;
            // The worker waits here, between one decode and the next, until the test lets it go
            // (bounded, so that a test that fails while it holds does not hang at the join).
            m_holdAt.clear();
            m_held = true;
            m_changed.notify_all();
            m_changed.wait_for(guard, kDecodeDeadline, [this] { return !m_held; });
        };
    }
    // The next note holding `part` keeps its thread until release(): a test acts at a known point
    // of the worker, whatever the machine's speed.
    void holdAt(const QString &part)
    {
        std::lock_guard guard(m_lock);
        m_holdAt = part;
    }
    bool waitUntilHeld()
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, kDecodeDeadline, [this] { return m_held; });
    }
    // Also when nothing was held yet: then nothing will be.
    void release()
    {
        std::lock_guard guard(m_lock);
        m_holdAt.clear();
        m_held = false;
        m_changed.notify_all();
    }
    int count(const QString &part) const
    {
        std::lock_guard guard(m_lock);
        return int(std::count_if(m_lines.begin(), m_lines.end(), [&](const QString &l) { return l.contains(part); }));
    }
    QStringList lines() const
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QStringList m_lines;
    QString m_holdAt;
    bool m_held = false;
};

class WhisperAnalyzerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_models = new QTemporaryDir;
        s_tiny = s_models->filePath(QStringLiteral("tiny.bin"));
        s_tinyMade = makeModel(s_tiny);
    }
    static void TearDownTestSuite()
    {
        delete s_models;
        s_models = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_tinyMade) << "make-whisper-model failed";
        folder = std::make_unique<QTemporaryDir>();
    }

    // A model file in the service's folder under the given name.
    void install(const QString &name, const QString &from = s_tiny)
    {
        ASSERT_TRUE(QFile::copy(from, folder->filePath(name)));
    }

    std::unique_ptr<SpeechAnalyzerWhisper> service(bool fallback = false)
    {
        SpeechAnalyzerWhisper::Settings settings;
        settings.modelFolders = {folder->path()};
        settings.threads = 2;
        // Random weights never look sure: without this every decode would be retried five times.
        settings.temperatureFallback = fallback;
        return std::make_unique<SpeechAnalyzerWhisper>(settings, notes.sink());
    }

    struct Run {
        std::shared_ptr<SpeechTranscriberModule> module;
        std::shared_ptr<SpeechAnalyzer> analyzer;
        std::shared_ptr<AnalyzerInputStream> input = std::make_shared<AnalyzerInputStream>();
        std::shared_ptr<Collected> collected = std::make_shared<Collected>();

        void feed(const std::vector<float> &audio) { input->yield(AudioBufferCopy(audio, kWhisperFormat)); }
        // Ends the input and finalizes; true once the results have ended.
        bool finishAndWait(std::chrono::milliseconds deadline = kDecodeDeadline)
        {
            input->finish();
            auto done = std::make_shared<bool>(false);
            awaitTask(analyzer->finalizeAndFinishThroughEndOfInput(), done);
            return TestSupport::waitUntil([&] { return *done && collected->ended; }, deadline);
        }
    };

    Run start(SpeechAnalyzerWhisper &analyzers, const QStringList &hints = {})
    {
        Run run;
        run.module = analyzers.makeTranscriber(QStringLiteral("de-DE"), int(SpeechTranscriberReporting::volatileResults));
        if (!run.module)
            return run;
        run.analyzer = analyzers.makeAnalyzer(run.module);
        AnalysisContext context;
        if (!hints.isEmpty())
            context.contextualStrings.insert(QStringLiteral("general"), hints);
        run.analyzer->setContext(context);
        run.analyzer->start(run.input);
        collectInto(run.module, run.collected);
        return run;
    }

    // A dictation's worker on a thread of its own, as the service runs it.
    struct WorkerRun {
        std::shared_ptr<WhisperSession> session = std::make_shared<WhisperSession>();
        std::thread thread;
        void cancel()
        {
            session->cancelled = true;
            session->notify();
        }
        void finish()
        {
            session->input->finish();
            session->finalizeRequested = true;
            session->notify();
        }
        ~WorkerRun()
        {
            if (thread.joinable())
                thread.join();
        }
    };
    void begin(WorkerRun &run, std::shared_ptr<WhisperModelCache> models, const QString &path, const std::vector<float> &audio,
               WhisperWorker::Decode decode = WhisperDecode::text)
    {
        run.session->modelPath = path;
        run.session->language = QStringLiteral("de");
        run.session->input = std::make_shared<AnalyzerInputStream>();
        run.session->input->yield(AudioBufferCopy(audio, kWhisperFormat));
        WhisperWorker::Settings settings;
        settings.decode.threads = 2;
        settings.decode.temperatureFallback = false;
        settings.volatileInterval = kPreviewInterval;
        auto worker = std::make_shared<WhisperWorker>(run.session, std::move(models), settings, WhisperWorker::NextModel{},
                                                      notes.sink(), std::move(decode));
        run.thread = std::thread([worker] { worker->run(); });
    }

    static QTemporaryDir *s_models;
    static QString s_tiny;
    static bool s_tinyMade;
    std::unique_ptr<QTemporaryDir> folder;
    Notes notes;
};

QTemporaryDir *WhisperAnalyzerTest::s_models = nullptr;
QString WhisperAnalyzerTest::s_tiny;
bool WhisperAnalyzerTest::s_tinyMade = false;



} // namespace

TEST_F(WhisperAnalyzerTest, AGeneratedModelLoadsAndBrokenFilesAreRefusedWithTheirReason)
{
    const QByteArray good = TestSupport::readFile(s_tiny);
    ASSERT_GT(good.size(), 100000);
    const QString misshapen = s_models->filePath(QStringLiteral("misshapen.bin"));
    ASSERT_TRUE(makeModel(misshapen, {QStringLiteral("--misshapen")}));
    struct Case {
        const char *name;
        std::function<void(const QString &path)> make;
        // Empty: the model serves.
        QString reason;
    };
    const auto bytes = [](QByteArray content) { return [content](const QString &path) { ASSERT_TRUE(TestSupport::writeFile(path, content)); }; };
    QByteArray foreignMagic = good;
    foreignMagic.replace(0, 4, "GGUF");
    const Case cases[] = {
        {"generated", bytes(good), {}},
        {"empty", bytes({}), QStringLiteral("ist kein Whisper-Modell im ggml-Format.")},
        {"another magic", bytes(foreignMagic), QStringLiteral("ist kein Whisper-Modell im ggml-Format.")},
        {"cut in the header", bytes(good.left(20)), QStringLiteral("ist unvollständig – bitte neu herunterladen.")},
        {"cut in the vocabulary", bytes(good.left(200000)), QStringLiteral("ist unvollständig – bitte neu herunterladen.")},
        {"cut in the last tensor", bytes(good.left(good.size() - 1000)), QStringLiteral("ist unvollständig – bitte neu herunterladen.")},
        {"a tensor short", bytes(good.left(good.size() - 40)), QStringLiteral("ist unvollständig – bitte neu herunterladen.")},
        {"trailing bytes", bytes(good + QByteArray(64, '\0')), QStringLiteral("ist beschädigt oder hat ein unbekanntes Format.")},
        {"a tensor of the wrong shape", [&](const QString &path) { QFile::copy(misshapen, path); },
         QStringLiteral("ließ sich nicht laden (falsches Format oder falsche Größe).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder = std::make_unique<QTemporaryDir>();
        const QString path = folder->filePath(QStringLiteral("ggml-test.bin"));
        c.make(path);
        auto analyzers = service();
        const Problem unavailable = analyzers->unavailableReason(QStringLiteral("de-DE"));
        Run run = start(*analyzers);
        if (unavailable) {
            // Refused before any dictation: the controller falls back and names the reason.
            EXPECT_TRUE(unavailable.reason().endsWith(c.reason)) << unavailable.reason().toStdString();
            EXPECT_TRUE(unavailable.reason().contains(QStringLiteral("„ggml-test.bin“")));
            EXPECT_EQ(run.module, nullptr);
            continue;
        }
        ASSERT_NE(run.module, nullptr);
        run.feed(utterances({1.0}));
        ASSERT_TRUE(run.finishAndWait());
        if (c.reason.isEmpty()) {
            EXPECT_EQ(run.collected->failure, std::nullopt);
            EXPECT_EQ(run.collected->finals(), 1u);
            EXPECT_EQ(notes.count(QStringLiteral("Whisper-Modell ggml-test.bin geladen")), 1);
        } else {
            ASSERT_TRUE(run.collected->failure.has_value());
            EXPECT_TRUE(run.collected->failure->endsWith(c.reason)) << run.collected->failure->toStdString();
        }
    }
}

TEST_F(WhisperAnalyzerTest, AMissingFolderOrFileSaysWhereAModelGoes)
{
    SpeechAnalyzerWhisper::Settings settings;
    settings.modelFolders = {folder->filePath(QStringLiteral("nowhere"))};
    SpeechAnalyzerWhisper analyzers(settings);
    EXPECT_FALSE(analyzers.isAvailable());
    const auto reason = analyzers.unavailableReason(QStringLiteral("de-DE"));
    ASSERT_TRUE(reason);
    // The folder as the user would type it.
    EXPECT_TRUE(reason.reason().startsWith(QStringLiteral("Kein Whisper-Modell für diese Sprache im Ordner ~/")))
        << reason.reason().toStdString();
    EXPECT_TRUE(reason.reason().endsWith(QStringLiteral("/nowhere."))) << reason.reason().toStdString();
    EXPECT_EQ(WhisperModelFile::inspect(folder->filePath(QStringLiteral("ggml-gone.bin"))).index(), 1u);
}

TEST_F(WhisperAnalyzerTest, EnglishOnlyModelsServeEnglishAloneAndTheLargestServingModelIsPreferred)
{
    const QString englishVocabulary = s_models->filePath(QStringLiteral("english.bin"));
    ASSERT_TRUE(makeModel(englishVocabulary, {QStringLiteral("--english-only")}));
    const auto padded = [&](const QString &name, qint64 extra) {
        // preferredModel() goes by names and sizes alone.
        QByteArray content = TestSupport::readFile(s_tiny);
        content.append(QByteArray(extra, '\0'));
        ASSERT_TRUE(TestSupport::writeFile(folder->filePath(name), content));
    };
    struct Case {
        const char *name;
        std::function<void()> install;
        QString german;  // preferred file for de, empty when none
        QString english; // preferred file for en
    };
    const Case cases[] = {
        {"an English-only name", [&] { install(QStringLiteral("ggml-base.en.bin")); }, {}, QStringLiteral("ggml-base.en.bin")},
        {"the largest multilingual for German, the largest of all for English",
         [&] {
             padded(QStringLiteral("ggml-base.bin"), 0);
             padded(QStringLiteral("ggml-small.bin"), 1000);
             padded(QStringLiteral("ggml-medium.en.bin"), 2000);
         },
         QStringLiteral("ggml-small.bin"), QStringLiteral("ggml-medium.en.bin")},
        {"other files are not models",
         [&] {
             install(QStringLiteral("base.bin"));
             install(QStringLiteral("ggml-base.txt"));
         },
         {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder = std::make_unique<QTemporaryDir>();
        c.install();
        auto analyzers = service();
        const auto preferred = [&](const char *language) {
            const auto path = analyzers->catalog().preferredModel(QString::fromLatin1(language));
            return path ? QFileInfo(*path).fileName() : QString();
        };
        EXPECT_EQ(preferred("de"), c.german);
        EXPECT_EQ(preferred("en"), c.english);
        if (c.german.isEmpty()) {
            EXPECT_EQ(analyzers->makeTranscriber(QStringLiteral("de-DE"), 0), nullptr);
        }
    }

    // A multilingual name over an English-only vocabulary is found out when it is read.
    folder = std::make_unique<QTemporaryDir>();
    install(QStringLiteral("ggml-renamed.bin"), englishVocabulary);
    auto analyzers = service();
    EXPECT_EQ(analyzers->unavailableReason(QStringLiteral("de-DE")).reason(),
              QStringLiteral("Das Whisper-Modell „ggml-renamed.bin“ versteht nur Englisch."));
    EXPECT_EQ(analyzers->unavailableReason(QStringLiteral("en-US")), Problem::none());
}

TEST_F(WhisperAnalyzerTest, VolatileResultsWhileAnUtteranceIsOpenThenOneFinalPerUtterance)
{
    install(QStringLiteral("ggml-tiny.bin"));
    auto analyzers = service();
    Run run = start(*analyzers);
    ASSERT_NE(run.module, nullptr);

    run.feed(pause(0.3));
    run.feed(voiced(2.5));
    // Still open: only volatile results, about once a second.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return run.collected->volatiles() > 0; }, kDecodeDeadline));
    EXPECT_EQ(run.collected->finals(), 0u);

    run.feed(pause(1.0));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return run.collected->finals() == 1; }, kDecodeDeadline));
    run.feed(utterances({1.0, 1.5}));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return run.collected->finals() == 3; }, kDecodeDeadline));
    run.feed(voiced(1.0));
    ASSERT_TRUE(run.finishAndWait());

    // The open utterance at the end gives the fourth final; nothing comes after the end.
    EXPECT_EQ(run.collected->finals(), 4u);
    EXPECT_TRUE(run.collected->results.back().isFinal);
    EXPECT_EQ(run.collected->failure, std::nullopt);
    EXPECT_EQ(notes.count(QStringLiteral("Whisper: Äußerung ")), 4);
    // The worker's last note, then everything it posted before: no result after the end.
    const std::size_t seen = run.collected->results.size();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notes.count(QStringLiteral(" Äußerungen.")) == 1; }, kDecodeDeadline));
    ASSERT_TRUE(drainMainThread());
    EXPECT_EQ(run.collected->results.size(), seen);
}

TEST_F(WhisperAnalyzerTest, TheTranscribersTextIsTheConcatenationOfTheFinals)
{
    install(QStringLiteral("ggml-tiny.bin"));
    const std::vector<float> audio = utterances({1.0, 1.5, 0.8});

    // The finals as the module delivers them...
    QStringList finals;
    {
        auto analyzers = service();
        Run run = start(*analyzers);
        run.feed(audio);
        ASSERT_TRUE(run.finishAndWait());
        for (const auto &result : run.collected->results) {
            if (result.isFinal)
                finals << result.text;
        }
    }
    ASSERT_EQ(finals.size(), 3);

    // ...and the dictation's text through the transcriber, fed as a 48 kHz stereo microphone would.
    auto analyzers = service();
    // The bound on the final text only as far as this test waits: a busy machine must not cut it.
    auto transcriber = SpeechAnalyzerTranscriber::create(*analyzers, kDecodeDeadline);
    transcriber->begin(kGerman, true);
    constexpr AudioFormat kMicrophone{48000, 2};
    std::vector<float> microphone;
    for (float sample : audio) {
        for (int i = 0; i < 6; ++i)
            microphone.push_back(sample);
    }
    constexpr std::uint32_t kFrames = 4800;
    for (std::size_t at = 0; at + kFrames * 2 <= microphone.size(); at += kFrames * 2)
        transcriber->append(AudioBuffer(microphone.data() + at, kFrames, kMicrophone));
    const auto outcome = TranscriberTest::startFinish(transcriber);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, kDecodeDeadline));
    EXPECT_EQ(outcome->text, finals.join(QString()).trimmed());
}

TEST_F(WhisperAnalyzerTest, CancelReturnsAtOnceAndAbandonsTheWork)
{
    install(QStringLiteral("ggml-tiny.bin"));
    auto analyzers = service();
    Run run = start(*analyzers);
    std::vector<float> audio;
    for (int i = 0; i < 40; ++i)
        append(audio, utterances({1.0}));
    // Cancelled while the worker has decoded its second utterance and not yet posted it.
    notes.holdAt(QStringLiteral("Whisper: Äußerung 2 "));
    run.feed(audio);
    ASSERT_TRUE(notes.waitUntilHeld());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return run.collected->finals() == 1; }, kDecodeDeadline));

    auto cancelled = run.analyzer->cancelAndFinishNow();
    EXPECT_TRUE(cancelled.isReady());
    notes.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return run.collected->ended; }));
    const std::size_t seen = run.collected->results.size();
    EXPECT_EQ(run.collected->finals(), 1u);
    // The worker has let go of its decode, and what it posted before has arrived and was dropped.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notes.count(QStringLiteral("Whisper: abgebrochen nach ")) == 1; },
                                       kDecodeDeadline));
    ASSERT_TRUE(drainMainThread());
    EXPECT_EQ(run.collected->results.size(), seen);
    // The worker has stopped: the service's end joins it without a decode to wait for.
    analyzers.reset();
}

TEST_F(WhisperAnalyzerTest, FinishAfterThreeMinutesOfSpeechDecodesOnlyTheOpenUtterance)
{
    install(QStringLiteral("ggml-tiny.bin"));
    auto analyzers = service();
    Run run = start(*analyzers);
    constexpr int kClosed = 60;
    std::vector<float> audio;
    for (int i = 0; i < kClosed; ++i)
        append(audio, utterances({2.0}));
    ASSERT_GE(audio.size(), std::size_t(180 * kSampleRate));
    run.feed(audio);
    run.feed(voiced(2.0));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return run.collected->finals() == std::size_t(kClosed); }, kLongDeadline));

    // What finish has left to do does not grow with the dictation: the one utterance still open.
    const int decodedBefore = notes.count(QStringLiteral("Whisper: Äußerung "));
    ASSERT_TRUE(run.finishAndWait());
    EXPECT_EQ(notes.count(QStringLiteral("Whisper: Äußerung ")) - decodedBefore, 1);
    EXPECT_EQ(run.collected->finals(), std::size_t(kClosed + 1));
}

TEST_F(WhisperAnalyzerTest, HintsBecomeThePromptCutAtAWholeHint)
{
    install(QStringLiteral("ggml-tiny.bin"));
    struct Case {
        const char *name;
        int hints;
        bool allFit;
    };
    const Case cases[] = {{"a few", 3, true}, {"more than the prompt takes", 400, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList hints;
        for (int i = 0; i < c.hints; ++i)
            hints << QStringLiteral("Betreuungsgericht%1").arg(i);
        auto analyzers = service();
        Run run = start(*analyzers, hints);
        run.feed(utterances({1.0}));
        ASSERT_TRUE(run.finishAndWait());
        const QStringList lines = notes.lines().filter(QStringLiteral("Fachbegriffen als Vorgabe übergeben."));
        ASSERT_FALSE(lines.isEmpty());
        const QString line = lines.last();
        const int used = line.section(QLatin1Char(' '), 1, 1).toInt();
        EXPECT_TRUE(line.contains(QStringLiteral(" von %1 ").arg(c.hints))) << line.toStdString();
        if (c.allFit)
            EXPECT_EQ(used, c.hints);
        else
            EXPECT_TRUE(used > 0 && used < c.hints) << line.toStdString();
    }
}

TEST_F(WhisperAnalyzerTest, AModelWhisperRefusesIsSkippedAndTheNextOneServes)
{
    // The misshapen file is a few bytes larger, so it is preferred; only whisper.cpp's own shape
    // check finds it out.
    const QString misshapen = s_models->filePath(QStringLiteral("misshapen.bin"));
    ASSERT_TRUE(makeModel(misshapen, {QStringLiteral("--misshapen")}));
    install(QStringLiteral("ggml-large.bin"), misshapen);
    install(QStringLiteral("ggml-tiny.bin"));
    auto analyzers = service();
    ASSERT_EQ(QFileInfo(*analyzers->catalog().preferredModel(QStringLiteral("de"))).fileName(), QStringLiteral("ggml-large.bin"));

    Run run = start(*analyzers);
    ASSERT_NE(run.module, nullptr);
    run.feed(utterances({1.0}));
    ASSERT_TRUE(run.finishAndWait());
    EXPECT_EQ(run.collected->failure, std::nullopt);
    EXPECT_EQ(run.collected->finals(), 1u);
    EXPECT_EQ(notes.count(QStringLiteral("Whisper-Modell ggml-large.bin übersprungen: Das Whisper-Modell „ggml-large.bin“ "
                                         "ließ sich nicht laden")),
              1);
    EXPECT_EQ(notes.count(QStringLiteral("Whisper-Modell ggml-tiny.bin geladen")), 1);
    // From now on the refused file is passed over without another try.
    EXPECT_EQ(analyzers->unavailableReason(QStringLiteral("de-DE")), Problem::none());
    Run again = start(*analyzers);
    again.feed(utterances({1.0}));
    ASSERT_TRUE(again.finishAndWait());
    EXPECT_EQ(again.collected->finals(), 1u);
    EXPECT_EQ(notes.count(QStringLiteral("übersprungen")), 1);
}

TEST_F(WhisperAnalyzerTest, CancelWhileTheTextIsFinishedAbandonsTheDecodeAndTheNextDictationIsHeard)
{
    install(QStringLiteral("ggml-tiny.bin"));
    auto analyzers = service();
    constexpr int kBacklog = 40;
    std::vector<float> audio;
    for (int i = 0; i < kBacklog; ++i)
        append(audio, utterances({1.0}));

    // Released with the whole backlog still to decode, then cancelled while finish() waits.
    auto abandoned = SpeechAnalyzerTranscriber::create(*analyzers, kDecodeDeadline);
    abandoned->begin(kGerman, true);
    abandoned->append(AudioBuffer(audio.data(), std::uint32_t(audio.size()), kWhisperFormat));
    notes.holdAt(QStringLiteral("Whisper: Äußerung 1 "));
    const auto first = TranscriberTest::startFinish(abandoned);
    ASSERT_TRUE(notes.waitUntilHeld());
    abandoned->cancel();
    notes.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first->done; }, kDecodeDeadline));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notes.count(QStringLiteral("Whisper: abgebrochen nach ")) == 1; },
                                       kDecodeDeadline));
    // Nothing after the cancel was decoded.
    EXPECT_EQ(notes.count(QStringLiteral("Whisper: Äußerung ")), 1);
    EXPECT_FALSE(abandoned->finishWasCut());

    // The next dictation decodes and ends as usual.
    auto next = SpeechAnalyzerTranscriber::create(*analyzers, kDecodeDeadline);
    next->begin(kGerman, true);
    const std::vector<float> speech = utterances({1.0});
    next->append(AudioBuffer(speech.data(), std::uint32_t(speech.size()), kWhisperFormat));
    const auto second = TranscriberTest::startFinish(next);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second->done; }, kDecodeDeadline));
    EXPECT_EQ(notes.count(QStringLiteral(" s Audio, 1 Äußerungen.")), 1);
    EXPECT_FALSE(next->finishWasCut());
}

TEST_F(WhisperAnalyzerTest, TheBoundOnTheFinalTextAbandonsWhatIsLeftAndKeepsWhatCame)
{
    install(QStringLiteral("ggml-tiny.bin"));
    auto analyzers = service();
    std::vector<float> audio;
    for (int i = 0; i < 40; ++i)
        append(audio, utterances({1.0}));
    // A bound no decode of the backlog can meet: the worker is held after its first utterance, if
    // it gets that far, until the bound has been reached.
    notes.holdAt(QStringLiteral("Whisper: Äußerung 1 "));
    auto transcriber = SpeechAnalyzerTranscriber::create(*analyzers, 1ms);
    transcriber->begin(kGerman, true);
    transcriber->append(AudioBuffer(audio.data(), std::uint32_t(audio.size()), kWhisperFormat));
    const auto outcome = TranscriberTest::startFinish(transcriber);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->done; }, kDecodeDeadline));
    notes.release();
    EXPECT_TRUE(transcriber->finishWasCut());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notes.count(QStringLiteral("Whisper: abgebrochen nach ")) == 1; },
                                       kDecodeDeadline));
    EXPECT_LE(notes.count(QStringLiteral("Whisper: Äußerung ")), 1);
}

TEST_F(WhisperAnalyzerTest, CancelsInARowMakeNoStatesAndAModelNeverHoldsMoreThanOneOfEachUse)
{
    install(QStringLiteral("ggml-tiny.bin"));
    const QString path = folder->filePath(QStringLiteral("ggml-tiny.bin"));
    auto models = std::make_shared<WhisperModelCache>(NoteSink{}, WhisperModelCatalog({folder->path()}));
    const std::shared_ptr<WhisperModel> model = models->load(path).get();
    ASSERT_TRUE(model->isLoaded()) << model->error().toStdString();
    // The load made one to see that it can, and freed it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model->stateCount() == 0; }, kDecodeDeadline));
    EXPECT_EQ(model->statesMade(), 1u);
    // A dictation's states: one for its finals, one for its previews.
    constexpr std::size_t kStatesOfADictation = 2;

    // Cancelled while it is held after its first utterance with its states in hand: a decode that
    // has not yet reached whisper.cpp's next abort check.
    WorkerRun abandoned;
    std::vector<float> backlog;
    for (int i = 0; i < 10; ++i)
        append(backlog, utterances({1.0}));
    notes.holdAt(QStringLiteral("Whisper: Äußerung 1 "));
    begin(abandoned, models, path, backlog);
    ASSERT_TRUE(notes.waitUntilHeld());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model->stateCount() == kStatesOfADictation; }, kDecodeDeadline));
    abandoned.cancel();

    // Twenty cancelled behind it, every other one before its worker runs: none makes a state.
    constexpr int kCancels = 20;
    std::vector<std::unique_ptr<WorkerRun>> cancelled;
    for (int i = 0; i < kCancels; ++i) {
        auto run = std::make_unique<WorkerRun>();
        if (i % 2 == 0)
            run->session->cancelled = true;
        begin(*run, models, path, utterances({1.0}));
        run->cancel();
        cancelled.push_back(std::move(run));
    }
    for (const auto &run : cancelled)
        ASSERT_TRUE(TestSupport::waitUntil([&] { return bool(run->session->done); }, kDecodeDeadline));
    EXPECT_EQ(model->statesMade(), 1u + kStatesOfADictation);
    EXPECT_EQ(model->stateCount(), kStatesOfADictation);

    // The next one gets its states once the abandoned one has let go and its states are freed.
    WorkerRun next;
    begin(next, models, path, utterances({1.0}));
    next.finish();
    notes.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bool(abandoned.session->done) && bool(next.session->done); },
                                       kDecodeDeadline));
    EXPECT_EQ(notes.count(QStringLiteral(" s Audio, 1 Äußerungen.")), 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model->stateCount() == 0; }, kDecodeDeadline));
    EXPECT_EQ(model->statesMade(), 1u + 2 * kStatesOfADictation);
    EXPECT_LE(model->mostStates(), kStatesOfADictation);
    // Twenty-two threads asked for states; one made and freed every one of them.
    EXPECT_EQ(model->stateThreads(), 1u);
}

TEST_F(WhisperAnalyzerTest, PreviewsDecodeWithoutTheHintsAndFinalsWithThem)
{
    install(QStringLiteral("ggml-tiny.bin"));
    const QString path = folder->filePath(QStringLiteral("ggml-tiny.bin"));
    auto models = std::make_shared<WhisperModelCache>(NoteSink{}, WhisperModelCatalog({folder->path()}));
    struct Decoded {
        bool preview;
        QByteArray prompt;
    };
    std::mutex lock;
    std::vector<Decoded> decoded;
    const WhisperWorker::Decode watched = [&](whisper_context *context, whisper_state *state, std::vector<float> audio,
                                              const QString &language, const QByteArray &prompt,
                                              const WhisperDecode::Settings &settings, WhisperDecode::AbortWhen abort) {
        {
            std::lock_guard guard(lock);
            decoded.push_back({abort.isPreview, prompt});
        }
        return WhisperDecode::text(context, state, std::move(audio), language, prompt, settings, abort);
    };
    const auto count = [&](bool preview) {
        std::lock_guard guard(lock);
        return std::count_if(decoded.begin(), decoded.end(), [&](const Decoded &d) { return d.preview == preview; });
    };

    WorkerRun run;
    run.session->hints = {QStringLiteral("Betreuungsgericht"), QStringLiteral("Einwilligungsvorbehalt"),
                          QStringLiteral("Vermögenssorge")};
    std::vector<float> open = pause(0.3);
    append(open, voiced(2.5));
    begin(run, models, path, open, watched);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return count(true) > 0; }, kDecodeDeadline));
    // The pause closes it; one more utterance.
    std::vector<float> rest = pause(1.0);
    append(rest, utterances({1.0}));
    run.session->input->yield(AudioBufferCopy(rest, kWhisperFormat));
    run.finish();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bool(run.session->done); }, kDecodeDeadline));

    EXPECT_EQ(count(false), 2);
    std::lock_guard guard(lock);
    for (const Decoded &d : decoded) {
        SCOPED_TRACE(d.preview ? "preview" : "final");
        EXPECT_EQ(d.prompt, d.preview ? QByteArray() : QByteArray("Betreuungsgericht, Einwilligungsvorbehalt, Vermögenssorge"));
    }
}

// The preview's state is given back at the release: the last final decodes with its own state alone.
TEST_F(WhisperAnalyzerTest, AtTheReleaseThePreviewsStateIsFreedBeforeTheLastFinal)
{
    install(QStringLiteral("ggml-tiny.bin"));
    const QString path = folder->filePath(QStringLiteral("ggml-tiny.bin"));
    auto models = std::make_shared<WhisperModelCache>(NoteSink{}, WhisperModelCatalog({folder->path()}));
    const std::shared_ptr<WhisperModel> model = models->load(path).get();
    ASSERT_TRUE(model->isLoaded());
    std::atomic<int> previews{0};
    std::atomic<int> statesAtLastFinal{-1};
    const WhisperWorker::Decode watched = [&](whisper_context *context, whisper_state *state, std::vector<float> audio,
                                              const QString &language, const QByteArray &prompt,
                                              const WhisperDecode::Settings &settings, WhisperDecode::AbortWhen abort) {
        if (abort.isPreview) {
            ++previews;
        } else if (*abort.finalizing) {
            // The model's thread frees it; a bound, not a pace.
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (model->stateCount() > 1 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            statesAtLastFinal = int(model->stateCount());
        }
        return WhisperDecode::text(context, state, std::move(audio), language, prompt, settings, abort);
    };

    WorkerRun run;
    std::vector<float> open = pause(0.3);
    append(open, voiced(2.5));
    begin(run, models, path, open, watched);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return previews > 0; }, kDecodeDeadline));
    run.finish();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bool(run.session->done); }, kDecodeDeadline));
    EXPECT_EQ(statesAtLastFinal, 1);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return model->stateCount() == 0; }, kDecodeDeadline));
}

// A prompt decoded in one batch has only its last token's row of logits computed; that row is the
// one a decode token by token ends on. A model whose output follows its input: the early-ending
// one gives every row alike.
TEST_F(WhisperAnalyzerTest, APromptDecodedAtOnceEndsOnTheLogitsOfDecodingItTokenByToken)
{
    const QString path = folder->filePath(QStringLiteral("ggml-tiny.bin"));
    QProcess tool;
    tool.start(QStringLiteral(QUILLMAR_MAKE_WHISPER_MODEL), {path, QStringLiteral("--seed"), QStringLiteral("7")});
    ASSERT_TRUE(tool.waitForFinished(120000) && tool.exitCode() == 0) << tool.readAllStandardError().toStdString();
    const WhisperModelCatalog catalog({folder->path()});
    std::shared_ptr<WhisperModel> model = WhisperModel::load(path, catalog, {});
    ASSERT_TRUE(model->isLoaded()) << model->error().toStdString();
    whisper_context *context = model->context();
    WhisperModel::Lease atOnce = model->lease(WhisperModel::Use::final);
    WhisperModel::Lease oneByOne = model->lease(WhisperModel::Use::preview);
    const std::vector<float> audio = voiced(2.0);
    for (whisper_state *state : {atOnce.state(), oneByOne.state()}) {
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(whisper_pcm_to_mel_with_state(context, state, audio.data(), int(audio.size()), 1), 0);
        ASSERT_EQ(whisper_encode_with_state(context, state, 0, 1), 0);
    }
    std::vector<whisper_token> prompt(64);
    const int words = whisper_tokenize(context, "Betreuungsgericht, Einwilligungsvorbehalt", prompt.data(), int(prompt.size()));
    ASSERT_GT(words, 2);
    prompt.resize(std::size_t(words));
    prompt.insert(prompt.begin(), {whisper_token_prev(context)});
    prompt.insert(prompt.end(), {whisper_token_sot(context), whisper_token_lang(context, whisper_lang_id("de")),
                                 whisper_token_transcribe(context), whisper_token_not(context)});
    const int count = int(prompt.size());
    const int vocabulary = whisper_n_vocab(context);

    ASSERT_EQ(whisper_decode_with_state(context, atOnce.state(), prompt.data(), count, 0, 1), 0);
    const float *last = whisper_get_logits_from_state(atOnce.state()) + std::size_t(count - 1) * std::size_t(vocabulary);
    const std::vector<float> batched(last, last + vocabulary);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(whisper_decode_with_state(context, oneByOne.state(), &prompt[std::size_t(i)], 1, i, 1), 0);
    const float *single = whisper_get_logits_from_state(oneByOne.state());

    float largest = 0;
    float apart = 0;
    for (int t = 0; t < vocabulary; ++t) {
        largest = std::max(largest, std::abs(single[t]));
        apart = std::max(apart, std::abs(single[t] - batched[std::size_t(t)]));
    }
    ASSERT_GT(largest, 0.0f);
    EXPECT_LT(apart, 1e-3f * largest);
    EXPECT_EQ(std::max_element(batched.begin(), batched.end()) - batched.begin(),
              std::max_element(single, single + vocabulary) - single);
}

TEST_F(WhisperAnalyzerTest, AStateDroppedLastOnAnotherThreadEndsTheModelThereAfterItsStateIsFreed)
{
    install(QStringLiteral("ggml-tiny.bin"));
    const WhisperModelCatalog catalog({folder->path()});
    std::shared_ptr<WhisperModel> model = WhisperModel::load(folder->filePath(QStringLiteral("ggml-tiny.bin")), catalog, {});
    ASSERT_TRUE(model->isLoaded()) << model->error().toStdString();
    WhisperModel::Lease lease = model->lease();
    ASSERT_NE(lease.state(), nullptr);

    // A lease holding the model's last reference, dropped on a thread of its own: the model's
    // thread frees the state, then the model ends on the dropping thread.
    const std::weak_ptr<WhisperModel> watched = model;
    model.reset();
    ASSERT_FALSE(watched.expired());
    std::thread([held = std::move(lease)]() mutable { held = {}; }).join();
    EXPECT_TRUE(watched.expired());
}

TEST_F(WhisperAnalyzerTest, AKeyPressReadsNoModelFileAndTheWorkerChecksAFileNotSeenBefore)
{
    // Cut short: the check refuses it; the start's look names the refusal in the log once.
    const QByteArray good = TestSupport::readFile(s_tiny);
    ASSERT_TRUE(TestSupport::writeFile(folder->filePath(QStringLiteral("ggml-cut.bin")), good.left(good.size() - 1000)));
    const QString reason = QStringLiteral("Das Whisper-Modell „ggml-cut.bin“ ist unvollständig – bitte neu herunterladen.");
    {
        auto analyzers = service();
        analyzers->preload(QStringLiteral("de-DE"));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return notes.count(reason) == 1; }, kDecodeDeadline));
        // Known now, without reading again: the key press falls back at once.
        EXPECT_EQ(analyzers->knownUnavailableReason(QStringLiteral("de-DE")).reason(), reason);
        EXPECT_EQ(analyzers->unavailableReason(QStringLiteral("de-DE")).reason(), reason);
        EXPECT_EQ(notes.count(reason), 1);
    }

    // A file that appeared after the start: the key press does not read it; the dictation's worker
    // does, and says why when none serves; from then on the key press knows.
    auto analyzers = service();
    EXPECT_EQ(analyzers->knownUnavailableReason(QStringLiteral("de-DE")), Problem::none());
    Run run = start(*analyzers);
    ASSERT_NE(run.module, nullptr);
    run.feed(utterances({1.0}));
    ASSERT_TRUE(run.finishAndWait());
    EXPECT_EQ(run.collected->failure, reason);
    EXPECT_EQ(analyzers->knownUnavailableReason(QStringLiteral("de-DE")).reason(), reason);

    // A sound file beside it that is not checked yet serves the next dictation.
    install(QStringLiteral("ggml-base.bin"));
    ASSERT_TRUE(TestSupport::writeFile(folder->filePath(QStringLiteral("ggml-cut.bin")), good + good));
    Run again = start(*analyzers);
    ASSERT_NE(again.module, nullptr);
    again.feed(utterances({1.0}));
    ASSERT_TRUE(again.finishAndWait());
    EXPECT_EQ(again.collected->failure, std::nullopt);
    EXPECT_EQ(again.collected->finals(), 1u);
    EXPECT_EQ(notes.count(QStringLiteral("Whisper-Modell ggml-cut.bin übersprungen")), 2);
}

TEST_F(WhisperAnalyzerTest, TheBoundOnTheFinalTextGrowsWithTheSpeechLeftAndTheModelsCost)
{
    struct Case {
        const char *sizeClass;
        std::chrono::milliseconds undecoded;
        std::chrono::milliseconds bound;
    };
    const auto cost = [](const char *sizeClass, std::chrono::milliseconds undecoded) {
        const auto c = SpeechAnalyzerWhisper::finalCostFor(QString::fromLatin1(sizeClass));
        return c.fixed + std::chrono::milliseconds(c.perSecond.count() * undecoded.count() / 1000);
    };
    // Each larger model costs more for the same speech; a model of no known size costs the most.
    for (const auto undecoded : {0ms, 3000ms, 20000ms}) {
        EXPECT_LE(cost("base", undecoded), cost("small", undecoded));
        EXPECT_LE(cost("small", undecoded), cost("large-v3-turbo", undecoded));
        EXPECT_EQ(cost("", undecoded), cost("large-v3-turbo", undecoded));
        EXPECT_EQ(cost("tiny", undecoded), cost("base", undecoded));
    }

    // The service bounds by the model of the dictation begun last, never below the common bound.
    install(QStringLiteral("ggml-tiny.bin"));
    auto analyzers = service();
    // Not checked yet: the largest cost.
    ASSERT_NE(analyzers->makeTranscriber(QStringLiteral("de-DE"), 0), nullptr);
    EXPECT_EQ(analyzers->finishBound(20000ms), cost("", 20000ms));
    // Checked: the generated model has no published size, so it is costed as the largest too.
    ASSERT_EQ(analyzers->unavailableReason(QStringLiteral("de-DE")), Problem::none());
    ASSERT_NE(analyzers->makeTranscriber(QStringLiteral("de-DE"), 0), nullptr);
    EXPECT_EQ(analyzers->finishBound(0ms), std::max(cost("", 0ms), SpeechAnalyzerService::kDefaultFinishBound));
    EXPECT_GT(analyzers->finishBound(60000ms), analyzers->finishBound(3000ms));
}
