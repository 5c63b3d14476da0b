// What "Abbrechen" costs while Whisper finishes a long dictation, with the base-sized generated
// model (tests/make-whisper-model): a minute of speech is released, its second utterance is under
// way, then the dictation is cancelled and a new one of ten seconds is spoken.
//
//   cancel_ms          how long cancel() takes on the main thread
//   finish_ms          from cancel() to the cancelled finish() returning
//   released_ms        from cancel() to the worker letting go of its decode (whisper.cpp checks its
//                      abort callback between encoder passes and tokens, not inside a pass)
//   next_s, alone_s    release to text of the next dictation, and of the same dictation alone
// The goal: cancel_ms and finish_ms under 200, next_s / alone_s near 1 (no wait behind the
// abandoned decode; the overlap with its last encoder pass shares the cores).

#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "speech/SpeechAnalyzerTranscriber.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <mutex>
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
        };
    }
    int count(const QString &part) const
    {
        std::lock_guard guard(m_lock);
        return int(m_lines.filter(part).size());
    }

private:
    mutable std::mutex m_lock;
    QStringList m_lines;
};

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
        waitFor([&] { return finish->done; });
        const double finishMs = double(sinceCancel.nsecsElapsed()) / 1e6;
        // The next dictation starts at once, beside whatever the abandoned decode still does.
        const double next = releaseToText(analyzers, tenSeconds);
        waitFor([&] { return notes.count(QStringLiteral("Whisper: abgebrochen nach ")) > releasedBefore; });

        state.counters["cancel_ms"] = cancelMs;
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
