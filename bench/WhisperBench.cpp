// The two engines side by side on the same German recording (the self-test's dictation, 28.5 s):
// PocketSphinx (its English model: German has none, and the speed is what is measured here) and
// Whisper with models of the base and small dimensions. Whisper's weights are generated at random
// (tests/make-whisper-model): the encoder costs the same whatever its weights are, and the decoder
// is held to four tokens per second of audio, about what fluent German needs, since random weights
// never decide to stop. Whisper's retries at higher temperatures are off for the same reason.
//
//   RTF              decoding time over audio length, the recording fed at once
//   release_to_text  the recording streamed at the pace of a microphone, then the time from the
//                    key's release (finish) to the text
// The machine's core count is printed beside them; Whisper takes the threads its rule chooses at
// the start (WhisperThreads: the free cores, at most 8) and, beside that, 4.

#include "platform/linux/audio/AudioFilesSndfile.h"
#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperThreads.h"
#include "platform/linux/pocketsphinx/SpeechRecognizerPocketSphinx.h"
#include "speech/ClassicTranscriber.h"
#include "speech/SpeechAnalyzerTranscriber.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

const QString kRecording = QStringLiteral(QUILLMAR_SOURCE_DIR "/resources/selftest/Testdiktat.flac");
constexpr std::uint32_t kBufferMilliseconds = 100;
constexpr double kRealisticTokensPerSecond = 4.0;

enum class Engine { pocketSphinx, whisperBase, whisperSmall };

const char *sizeOf(Engine engine)
{
    return engine == Engine::whisperBase ? "base" : "small";
}

// The generated model of a size, made once and kept in the build folder.
std::optional<QString> modelFolder(Engine engine)
{
    const QString folder = QStringLiteral(QUILLMAR_BENCH_MODELS "/") + QString::fromLatin1(sizeOf(engine));
    const QString path = folder + QStringLiteral("/ggml-") + QString::fromLatin1(sizeOf(engine)) + QStringLiteral(".bin");
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        QProcess tool;
        tool.start(QStringLiteral(QUILLMAR_MAKE_WHISPER_MODEL),
                   {path + QStringLiteral(".part"), QStringLiteral("--size"), QString::fromLatin1(sizeOf(engine))});
        if (!tool.waitForFinished(600000) || tool.exitCode() != 0 || !QFile::rename(path + QStringLiteral(".part"), path))
            return std::nullopt;
    }
    return folder;
}

struct Engines {
    SpeechRecognizerPocketSphinx pocketSphinx;
    std::unique_ptr<SpeechAnalyzerWhisper> whisper;

    // Threads of the whisper decodes; 0: the program's own choice.
    int threads = 0;

    // A transcriber of the engine, begun; none when it cannot run here.
    std::shared_ptr<StreamingTranscriber> begin(Engine engine)
    {
        std::shared_ptr<StreamingTranscriber> transcriber;
        if (engine == Engine::pocketSphinx) {
            if (!pocketSphinx.hasRecognizer(QStringLiteral("en-US")))
                return nullptr;
            transcriber = ClassicTranscriber::create(pocketSphinx);
            transcriber->begin(QLocale(QLocale::English, QLocale::UnitedStates), true);
            return transcriber;
        }
        if (!whisper) {
            const auto folder = modelFolder(engine);
            if (!folder)
                return nullptr;
            SpeechAnalyzerWhisper::Settings settings;
            settings.modelFolders = {*folder};
            settings.maxTokensPerSecond = kRealisticTokensPerSecond;
            settings.temperatureFallback = false;
            if (threads > 0)
                settings.threads = threads;
            whisper = std::make_unique<SpeechAnalyzerWhisper>(settings);
        }
        if (!whisper->isAvailable(QStringLiteral("de-DE")))
            return nullptr;
        transcriber = SpeechAnalyzerTranscriber::create(*whisper);
        transcriber->begin(QLocale(QLocale::German, QLocale::Germany), true);
        return transcriber;
    }
};

QCoro::Task<> finishInto(StreamingTranscriber *transcriber, QString *text, bool *done)
{
    *text = co_await transcriber->finish();
    *done = true;
}

QString waitForText(StreamingTranscriber &transcriber)
{
    bool done = false;
    QString text;
    finishInto(&transcriber, &text, &done);
    // Every step of both engines ends in an event posted to this thread.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return text;
}

void feed(StreamingTranscriber &transcriber, const AudioFileContents &audio, bool atThePaceOfAMicrophone)
{
    const auto frames = std::uint32_t(audio.format.sampleRate * kBufferMilliseconds / 1000);
    QElapsedTimer clock;
    clock.start();
    std::size_t sent = 0;
    for (std::size_t at = 0; at < audio.frames(); at += frames) {
        const auto n = std::uint32_t(std::min<std::size_t>(frames, audio.frames() - at));
        transcriber.append(AudioBuffer(audio.samples.data() + at * audio.format.channelCount, n, audio.format));
        sent += n;
        if (!atThePaceOfAMicrophone)
            continue;
        const auto due = qint64(double(sent) / audio.format.sampleRate * 1000);
        while (clock.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(due - clock.elapsed()));
    }
}

std::optional<AudioFileContents> recording()
{
    static const std::optional<AudioFileContents> read = AudioFilesSndfile().read(kRecording);
    return read;
}

void addCores(benchmark::State &state)
{
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        state.counters["load"] = load[0];
}

void BM_RealTimeFactor(benchmark::State &state)
{
    const auto engine = Engine(state.range(0));
    const auto audio = recording();
    Engines engines;
    engines.threads = int(state.range(1));
    if (!audio) {
        state.SkipWithError("the self-test recording is missing");
        return;
    }
    // The model is loaded before the clock runs, as the program loads it at start.
    if (auto warm = engines.begin(engine)) {
        feed(*warm, *audio, false);
        waitForText(*warm);
    } else {
        state.SkipWithError("engine not available here");
        return;
    }
    double seconds = 0;
    QString text;
    for (auto _ : state) {
        auto transcriber = engines.begin(engine);
        QElapsedTimer timer;
        timer.start();
        feed(*transcriber, *audio, false);
        text = waitForText(*transcriber);
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["RTF"] = seconds / (audio->duration() * double(state.iterations()));
    state.counters["audio_s"] = audio->duration();
    addCores(state);
}

void BM_ReleaseToText(benchmark::State &state)
{
    const auto engine = Engine(state.range(0));
    const auto audio = recording();
    Engines engines;
    engines.threads = int(state.range(1));
    if (!audio || !engines.begin(engine)) {
        state.SkipWithError("engine or recording not available here");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        auto transcriber = engines.begin(engine);
        feed(*transcriber, *audio, true);
        QElapsedTimer timer;
        timer.start();
        waitForText(*transcriber);
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["release_to_text_s"] = seconds / double(state.iterations());
    addCores(state);
}

void engineNames(benchmark::internal::Benchmark *bench)
{
    bench->ArgNames({"engine", "threads"});
    bench->Args({int(Engine::pocketSphinx), 1});
    for (Engine engine : {Engine::whisperBase, Engine::whisperSmall}) {
        bench->Args({int(engine), WhisperThreads::since(WhisperThreads::Load()).threads});
        // Fewer threads than the program takes: on a busy machine they wait less for each other.
        bench->Args({int(engine), 4});
    }
}

// engine: 0 PocketSphinx, 1 Whisper base-sized, 2 Whisper small-sized.
BENCHMARK(BM_RealTimeFactor)->Apply(engineNames)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReleaseToText)->Apply(engineNames)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
    benchmark::AddCustomContext("whisper_threads", std::to_string(WhisperThreads::since(WhisperThreads::Load()).threads));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
