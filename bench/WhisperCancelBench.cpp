// What "Abbrechen", a new dictation and quitting cost while Whisper finishes a long dictation, with
// the base-sized generated model (tests/make-whisper-model): a minute of speech is released, and
// 300 ms after its first utterance's text the second one's encoder pass is under way (a pass takes
// longer than that here: encode_ms), then the dictation is cancelled and a new one of ten seconds
// is spoken.
//
//   cancel_ms          how long cancel() takes on the main thread
//   finish_ms          from cancel() to the cancelled finish() returning
//   released_ms        from cancel() to the worker letting go of its decode (whisper.cpp asks its
//                      abort callback after every node of its graphs, the encoder's too: our patch)
//   cpu_free_ms        from cancel() until the process takes less than half a core (10 ms windows)
//   quit_released_ms   the same for the service's end (quitting) in an encoder pass: its decode
//                      let go; quit_ms: the whole end, the model's memory freed too (one thread)
//   next_s, alone_s    release to text of the next dictation, and of the same dictation alone
// The goal: cpu_free_ms and quit_released_ms within 50, finish_ms under 200, next_s / alone_s near 1.

#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperBackend.h"
#include "speech/SpeechAnalyzerTranscriber.h"

#include "whisper.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr int kSampleRate = 16000;
constexpr AudioFormat kFormat{double(kSampleRate), 1};
constexpr int kThreads = 4;
constexpr auto kDeadline = std::chrono::minutes(5);

std::optional<QString> baseModelFolder()
{
    const QString folder = QStringLiteral(QUILLMAR_BENCH_MODELS "/base");
    const QString path = folder + QStringLiteral("/ggml-base.bin");
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        QProcess tool;
        tool.start(QStringLiteral(QUILLMAR_MAKE_WHISPER_MODEL), {path + QStringLiteral(".part"), QStringLiteral("--size"), QStringLiteral("base")});
        if (!tool.waitForFinished(600000) || tool.exitCode() != 0 || !QFile::rename(path + QStringLiteral(".part"), path))
            return std::nullopt;
    }
    return folder;
}

// Utterances of the given length, each closed by a second of near silence.
std::vector<float> speech(int utterances, double seconds)
{
    std::vector<float> out;
    for (int u = 0; u < utterances; ++u) {
        for (int i = 0; i < int(seconds * kSampleRate); ++i) {
            const double t = double(i) / kSampleRate;
            out.push_back(float((0.6 + 0.4 * std::sin(2 * M_PI * 4 * t)) * 0.15 * std::sin(2 * M_PI * 180 * t)));
        }
        out.insert(out.end(), kSampleRate, 0.0f);
    }
    return out;
}

class Notes {
public:
    NoteSink sink()
    {
        return [this](const QString &line) {
            std::lock_guard guard(m_lock);
            m_lines << line;
            m_times.push_back(std::chrono::steady_clock::now());
        };
    }
    int count(const QString &part) const
    {
        std::lock_guard guard(m_lock);
        return int(m_lines.filter(part).size());
    }
    // When the last line holding `part` came.
    std::optional<std::chrono::steady_clock::time_point> lastTime(const QString &part) const
    {
        std::lock_guard guard(m_lock);
        for (qsizetype i = m_lines.size() - 1; i >= 0; --i)
            if (m_lines.at(i).contains(part))
                return m_times.at(std::size_t(i));
        return std::nullopt;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_lines;
    std::vector<std::chrono::steady_clock::time_point> m_times;
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Milliseconds from `since` until a 10 ms window in which the process used less than half a core.
double cpuFreeAfter(const QElapsedTimer &since)
{
    constexpr double kWindowMs = 10;
    double windowStart = double(since.nsecsElapsed()) / 1e6;
    double cpuAtStart = processCpuMs();
    while (since.elapsed() < 5000) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const double now = double(since.nsecsElapsed()) / 1e6;
        if (now - windowStart < kWindowMs)
            continue;
        const double used = processCpuMs() - cpuAtStart;
        if (used < (now - windowStart) / 2)
            return windowStart;
        windowStart = now;
        cpuAtStart = processCpuMs();
    }
    return -1;
}

bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > std::chrono::milliseconds(kDeadline).count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Finish {
    bool done = false;
};

QCoro::Task<> awaitFinish(std::shared_ptr<StreamingTranscriber> transcriber, std::shared_ptr<Finish> finish)
{
    co_await transcriber->finish();
    finish->done = true;
}

std::shared_ptr<StreamingTranscriber> begun(SpeechAnalyzerWhisper &analyzers, const std::vector<float> &audio)
{
    // Without the bound on the final text: on a busy machine it would cut the runs measured here.
    auto transcriber = SpeechAnalyzerTranscriber::create(analyzers, kDeadline);
    transcriber->begin(QLocale(QLocale::German, QLocale::Germany), true);
    transcriber->append(AudioBuffer(audio.data(), std::uint32_t(audio.size()), kFormat));
    return transcriber;
}

// Release to text of a dictation; negative when it did not end.
double releaseToText(SpeechAnalyzerWhisper &analyzers, const std::vector<float> &audio)
{
    auto transcriber = begun(analyzers, audio);
    QElapsedTimer timer;
    timer.start();
    auto finish = std::make_shared<Finish>();
    awaitFinish(transcriber, finish);
    if (!waitFor([&] { return finish->done; }))
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

double encodeMs(const QString &folder)
{
    whisper_context_params params = whisper_context_default_params();
    WhisperBackend::applyContextParams(params);
    whisper_context *context =
        whisper_init_from_file_with_params(QFile::encodeName(folder + QStringLiteral("/ggml-base.bin")).constData(), params);
    if (!context)
        return -1;
    whisper_full_params full = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    full.n_threads = kThreads;
    full.max_tokens = 1;
    full.temperature_inc = 0;
    full.print_progress = false;
    const std::vector<float> audio = speech(1, 9.0);
    whisper_full(context, full, audio.data(), int(audio.size()));
    whisper_reset_timings(context);
    whisper_full(context, full, audio.data(), int(audio.size()));
    std::unique_ptr<whisper_timings> times(whisper_get_timings(context));
    const double ms = times ? times->encode_ms : -1;
    whisper_free(context);
    return ms;
}

void BM_CancelDuringALongFinish(benchmark::State &state)
{
    const auto folder = baseModelFolder();
    if (!folder) {
        state.SkipWithError("make-whisper-model failed");
        return;
    }
    Notes notes;
    SpeechAnalyzerWhisper::Settings settings;
    settings.modelFolders = {*folder};
    settings.threads = kThreads;
    settings.temperatureFallback = false;
    settings.maxTokensPerSecond = 4.0;
    SpeechAnalyzerWhisper analyzers(settings, notes.sink());
    const std::vector<float> minute = speech(6, 9.0);
    const std::vector<float> tenSeconds = speech(1, 10.0);

    for (auto _ : state) {
        const double alone = releaseToText(analyzers, tenSeconds);

        const int decodedBefore = notes.count(QStringLiteral("Whisper: Äußerung "));
        const int releasedBefore = notes.count(QStringLiteral("Whisper: abgebrochen nach "));
        auto abandoned = begun(analyzers, minute);
        auto finish = std::make_shared<Finish>();
        awaitFinish(abandoned, finish);
        // The first utterance is decoded, the second one's encoder pass under way.
        if (!waitFor([&] { return notes.count(QStringLiteral("Whisper: Äußerung ")) > decodedBefore; }))
            state.SkipWithError("no utterance decoded");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        QElapsedTimer sinceCancel;
        sinceCancel.start();
        abandoned->cancel();
        const double cancelMs = double(sinceCancel.nsecsElapsed()) / 1e6;
        const double cpuFreeMs = cpuFreeAfter(sinceCancel);
        waitFor([&] { return finish->done; });
        const double finishMs = double(sinceCancel.nsecsElapsed()) / 1e6;
        // The next dictation starts at once, beside whatever the abandoned decode still does.
        const double next = releaseToText(analyzers, tenSeconds);
        waitFor([&] { return notes.count(QStringLiteral("Whisper: abgebrochen nach ")) > releasedBefore; });

        state.counters["cancel_ms"] = cancelMs;
        state.counters["cpu_free_ms"] = cpuFreeMs;
        state.counters["finish_ms"] = finishMs;
        state.counters["next_s"] = next;
        state.counters["alone_s"] = alone;
        state.counters["next_over_alone"] = alone > 0 ? next / alone : 0;
    }
    // Measured once every earlier worker has ended (each ends with a note on its utterances), so
    // that no other decode hides or shares it.
    const auto ended = [&notes] { return notes.count(QStringLiteral(" Äußerungen.")); };
    waitFor([&] { return ended() == 3 * int(state.iterations()); });
    const int before = ended();
    auto abandoned = begun(analyzers, minute);
    auto finish = std::make_shared<Finish>();
    awaitFinish(abandoned, finish);
    const int decoded = notes.count(QStringLiteral("Whisper: Äußerung "));
    waitFor([&] { return notes.count(QStringLiteral("Whisper: Äußerung ")) > decoded; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    abandoned->cancel();
    waitFor([&] { return ended() > before; });
    state.counters["released_ms"] = double(sinceCancel.nsecsElapsed()) / 1e6;
    waitFor([&] { return finish->done; });

    // Quitting in an encoder pass: the service's end joins its workers.
    {
        auto quitting = std::make_unique<SpeechAnalyzerWhisper>(settings, notes.sink());
        auto last = begun(*quitting, minute);
        auto lastFinish = std::make_shared<Finish>();
        awaitFinish(last, lastFinish);
        const int decodedNow = notes.count(QStringLiteral("Whisper: Äußerung "));
        waitFor([&] { return notes.count(QStringLiteral("Whisper: Äußerung ")) > decodedNow; });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto quitAt = std::chrono::steady_clock::now();
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        last->cancel();
        last.reset();
        quitting.reset();
        state.counters["quit_ms"] = double(sinceQuit.nsecsElapsed()) / 1e6;
        const auto letGo = notes.lastTime(QStringLiteral("Whisper: abgebrochen nach "));
        state.counters["quit_released_ms"] =
            letGo ? std::chrono::duration<double, std::milli>(*letGo - quitAt).count() : -1.0;
    }
    // How long an encoder pass of this model takes here, against the 300 ms wait.
    state.counters["encode_ms"] = encodeMs(*folder);
}

BENCHMARK(BM_CancelDuringALongFinish)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        benchmark::AddCustomContext("load_average", std::to_string(load[0]));
    benchmark::AddCustomContext("whisper_threads", std::to_string(kThreads));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
