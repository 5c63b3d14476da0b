// The program's whisper path against whisper.cpp's own command-line program, built from a copy of
// the pinned package without our patch (only a --max-tokens flag added, bench/CMakeLists.txt), on
// the same generated models, the same audio and the same threads. Every row is a ratio (program ÷
// CLI; below 1 the program is faster), the median of rounds that alternate program and CLI, with
// the load average (1 minute) beside it: other builds share this machine.
//
//   encoder per window   one 30 s window, whisper's own timing of the encoder
//   decode per token     whisper's own timing of one decoder step
//   share of the peak    the base encoder's arithmetic (from the model's dimensions) per second over
//                        the machine's physical limit on the same threads: a loop of independent
//                        fused multiply-adds on every thread, what no matrix product can beat
//   release to text      the program: one utterance streamed at the pace of a microphone through
//                        the analyzer, previews on, then the time from the key's release to the
//                        text; the CLI: the whole file after the model is loaded
//   memory               resident memory through 50 dictations of 3 s at the pace of a
//                        microphone as a user meets them: previews on, the hint prompt of the
//                        built-in legal terms, the program's own settings (its fallback too), each
//                        figure half a second after a dictation; the peak over them against the
//                        CLI's with the same prompt and settings (and without the prompt: what the
//                        prompt costs); then 50 more, every other one cut by its bound at once, so
//                        that its abandoned decode overlaps the next; then 20 cancels 100 ms
//                        apart, their peak and the memory 2 s after the last. The CLI's peak is
//                        its own, taken by /usr/bin/time: a child forked from the bench (and one
//                        made by posix_spawn alike) counts the bench's resident memory as its own
//                        until it has exec'd, and the kernel keeps that in the child's peak.
//   idle CPU             the program's CPU time per second in the 5 s after the last dictation
//   thread rule          the rule's choice with busy processes beside it, and the time per token
//
// Both sides decode greedily, without temperature fallback, to the same token limit (4 tokens per
// second of audio plus 8): the weights are random (tests/make-whisper-model), so the decoder never
// decides to stop and runs to its limit on both sides. QUILLMAR_BENCH_ROUNDS sets the rounds
// (default 3); arguments name the models ("base", "small"; default base); "--memory" runs the
// memory rows alone.

#include "bench/WhisperBenchSupport.h"
#include "platform/linux/audio/AudioFilesSndfile.h"
#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperBackend.h"
#include "platform/linux/whisper/WhisperDecode.h"
#include "platform/linux/whisper/WhisperThreads.h"
#include "speech/SpeechAnalyzerTranscriber.h"
#include "speech/VocabularyProvider.h"

#include "whisper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <immintrin.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

using namespace WhisperBenchSupport;

namespace {

constexpr int kSampleRate = 16000;
constexpr double kTokensPerSecond = 4.0;
constexpr int kDictationsForMemory = 50;
constexpr int kCancelsInARow = 20;
constexpr auto kCancelApart = std::chrono::milliseconds(100);
// The settings' default number of hints (contextualLimit).
constexpr int kHintLimit = 250;
const char *const kTimeProgram = "/usr/bin/time";
const WhisperDecode::Settings kBudget{.threads = 1, .fallbackCandidates = 1, .maxTokensPerSecond = kTokensPerSecond,
                                      .temperatureFallback = false};

double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The kernel's peak of resident memory starts again from what is resident now.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Resident memory between two dictations: the states of the last one are freed on the model's
// thread just after its text has come, and a user takes a breath before the next.
double betweenDictations()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return statusMegabytes("VmRSS");
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One utterance: a voiced sound with the rhythm of syllables and no pause long enough to close it.
std::vector<float> utterance(double seconds)
{
    std::vector<float> out(std::size_t(seconds * kSampleRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kSampleRate;
        const double envelope = 0.6 + 0.4 * std::sin(2 * M_PI * 4 * t);
        out[i] = float(envelope * (0.15 * std::sin(2 * M_PI * 180 * t) + 0.08 * std::sin(2 * M_PI * 450 * t)));
    }
    return out;
}

bool writeWave(const QString &path, const std::vector<float> &samples)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto bytes = std::uint32_t(samples.size() * 2);
    const auto put32 = [&](std::uint32_t v) { file.write(reinterpret_cast<const char *>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { file.write(reinterpret_cast<const char *>(&v), 2); };
    file.write("RIFF");
    put32(36 + bytes);
    file.write("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(kSampleRate);
    put32(kSampleRate * 2);
    put16(2);
    put16(16);
    file.write("data");
    put32(bytes);
    for (float s : samples)
        put16(std::uint16_t(std::int16_t(std::clamp(s, -1.0f, 1.0f) * 32767)));
    return file.error() == QFile::NoError;
}

struct Timing {
    double encodeMs = -1;
    double tokenMs = -1;
    double totalSeconds = -1;
};

// Decodes as the program's worker does (WhisperDecode's parameters, its abort callback asked after
// every node), on the context's own state, whose timings whisper keeps.
struct DirectModel {
    whisper_context *context = nullptr;
    explicit DirectModel(const QString &path)
    {
        whisper_context_params params = whisper_context_default_params();
        WhisperBackend::applyContextParams(params);
        context = whisper_init_from_file_with_params(QFile::encodeName(path).constData(), params);
    }
    ~DirectModel() { whisper_free(context); }
    DirectModel(const DirectModel &) = delete;
    DirectModel &operator=(const DirectModel &) = delete;

    Timing decode(const std::vector<float> &audio, int threads)
    {
        const std::atomic<bool> never{false};
        const WhisperDecode::AbortWhen abort{&never, &never, false};
        WhisperDecode::Settings settings = kBudget;
        settings.threads = threads;
        const QByteArray language("de");
        const whisper_full_params params = WhisperDecode::parameters(context, audio.size(), language, {}, settings, abort);
        whisper_reset_timings(context);
        QElapsedTimer timer;
        timer.start();
        Timing timing;
        if (whisper_full(context, params, audio.data(), int(audio.size())) != 0)
            return timing;
        timing.totalSeconds = double(timer.nsecsElapsed()) / 1e9;
        std::unique_ptr<whisper_timings> times(whisper_get_timings(context));
        if (times) {
            timing.encodeMs = times->encode_ms;
            timing.tokenMs = times->decode_ms;
        }
        return timing;
    }
};

struct CliRun {
    Timing timing;
    double peakMegabytes = -1;
};

// How the CLI decodes: the budget of the timing rows (greedy, no fallback, 4 tokens a second), or
// the program's own settings (WhisperDecode::Settings' defaults) with its hint prompt.
struct CliSettings {
    bool asTheProgram = false;
    QByteArray prompt;
};

CliRun runCli(const QString &model, const QString &wave, double seconds, int threads, const CliSettings &how = {})
{
    CliRun run;
    const WhisperDecode::Settings program;
    QStringList arguments{QStringLiteral("-m"), model, QStringLiteral("-f"), wave, QStringLiteral("-t"), QString::number(threads),
                          QStringLiteral("-l"), QStringLiteral("de"), QStringLiteral("-nt"), QStringLiteral("-bs"), QStringLiteral("1"),
                          QStringLiteral("-fa")};
    if (how.asTheProgram) {
        arguments << QStringLiteral("-bo") << QString::number(program.fallbackCandidates) << QStringLiteral("--max-tokens")
                  << QString::number(WhisperDecode::maxTokens(seconds, program));
    } else {
        arguments << QStringLiteral("-nf") << QStringLiteral("-bo") << QStringLiteral("1") << QStringLiteral("--max-tokens")
                  << QString::number(WhisperDecode::maxTokens(seconds, kBudget));
    }
    if (!how.prompt.isEmpty())
        arguments << QStringLiteral("--prompt") << QString::fromUtf8(how.prompt);
    // The peak of the CLI's own process, written by time(1), which forks it from its own small one.
    QTemporaryDir peakFolder;
    const QString peakFile = peakFolder.filePath(QStringLiteral("peak"));
    const bool timed = QFileInfo(QString::fromLatin1(kTimeProgram)).isExecutable();
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    if (timed)
        cli.start(QString::fromLatin1(kTimeProgram),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), peakFile, QStringLiteral(QUILLMAR_WHISPER_CLI)}
                      + arguments);
    else
        cli.start(QStringLiteral(QUILLMAR_WHISPER_CLI), arguments);
    if (!cli.waitForFinished(3600000) || cli.exitCode() != 0)
        return run;
    const QString out = QString::fromUtf8(cli.readAll());
    const auto perRun = [&](const char *what) {
        const QRegularExpression pattern(QStringLiteral("%1 time =\\s*([0-9.]+) ms /\\s*(\\d+) runs \\(\\s*([0-9.]+) ms per run")
                                             .arg(QLatin1String(what)));
        const auto match = pattern.match(out);
        return match.hasMatch() ? match.captured(3).toDouble() : -1.0;
    };
    const auto total = [&](const char *what) {
        const auto match = QRegularExpression(QStringLiteral("%1 time =\\s*([0-9.]+) ms").arg(QLatin1String(what))).match(out);
        return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
    };
    run.timing.encodeMs = perRun("encode");
    run.timing.tokenMs = perRun("decode");
    run.timing.totalSeconds = (total("total") - total("load")) / 1000.0;
    QFile peak(peakFile);
    if (timed && peak.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const double kilobytes = peak.readAll().trimmed().split('\n').last().toDouble(&ok);
        if (ok)
            run.peakMegabytes = kilobytes / 1024.0;
    }
    return run;
}

QCoro::Task<> finishInto(StreamingTranscriber *transcriber, QString *text, bool *done)
{
    *text = co_await transcriber->finish();
    *done = true;
}

// A dictation through the analyzer at the pace of a microphone; the seconds from the release to
// the text. By default no bound on the final text: on a busy machine it would cut the runs
// measured here.
double dictate(SpeechAnalyzerWhisper &whisper, const std::vector<float> &audio,
               std::chrono::milliseconds bound = std::chrono::minutes(30), const QStringList &hints = {})
{
    auto transcriber = SpeechAnalyzerTranscriber::create(whisper, bound);
    transcriber->setContextualStrings(hints);
    transcriber->begin(QLocale(QLocale::German, QLocale::Germany), true);
    const AudioFormat format{double(kSampleRate), 1};
    const std::size_t block = kSampleRate / 10;
    QElapsedTimer clock;
    clock.start();
    for (std::size_t at = 0; at < audio.size(); at += block) {
        const auto n = std::uint32_t(std::min(block, audio.size() - at));
        transcriber->append(AudioBuffer(audio.data() + at, n, format));
        const auto due = qint64(double(at + n) / kSampleRate * 1000);
        while (clock.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(due - clock.elapsed()));
    }
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    QString text;
    finishInto(transcriber.get(), &text, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return double(timer.nsecsElapsed()) / 1e9;
}

// The program's own settings; `threads` 0 lets the rule choose.
std::unique_ptr<SpeechAnalyzerWhisper> analyzerFor(const QString &model, int threads, bool asTheProgram)
{
    SpeechAnalyzerWhisper::Settings settings;
    settings.modelFolders = {QFileInfo(model).absolutePath()};
    settings.threads = threads;
    if (!asTheProgram) {
        settings.maxTokensPerSecond = kTokensPerSecond;
        settings.temperatureFallback = false;
    }
    auto whisper = std::make_unique<SpeechAnalyzerWhisper>(settings);
    if (!whisper->isAvailable(QStringLiteral("de-DE")))
        return nullptr;
    whisper->preload(QStringLiteral("de-DE"));
    return whisper;
}

// The encoder's multiply-adds ×2 for one window: the two convolutions, the projections and
// feed-forward layers (12 d² per layer and frame), the attention's two products.
double encoderFlop(whisper_context *context)
{
    const double d = whisper_model_n_audio_state(context);
    const double layers = whisper_model_n_audio_layer(context);
    const double frames = whisper_model_n_audio_ctx(context);
    const double mels = whisper_model_n_mels(context);
    const double convolutions = 2 * mels * 3 * d * 2 * frames + 2 * d * 3 * d * frames;
    const double perLayer = 2 * 12 * d * d * frames + 2 * 2 * frames * frames * d;
    return convolutions + layers * perLayer;
}

// Fused multiply-adds on eight floats, twelve chains at once so that no result waits for another.
__attribute__((target("avx2,fma"))) double fmaLoop(std::atomic<bool> &stop)
{
    __m256 acc[12];
    for (int i = 0; i < 12; ++i)
        acc[i] = _mm256_set1_ps(float(i));
    const __m256 a = _mm256_set1_ps(0.999999f);
    const __m256 b = _mm256_set1_ps(1e-7f);
    double rounds = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        for (int r = 0; r < 1000; ++r)
            for (int i = 0; i < 12; ++i)
                acc[i] = _mm256_fmadd_ps(acc[i], a, b);
        rounds += 1000;
    }
    float sink[8];
    __m256 sum = acc[0];
    for (int i = 1; i < 12; ++i)
        sum = _mm256_add_ps(sum, acc[i]);
    _mm256_storeu_ps(sink, sum);
    return rounds * 12 * 8 * 2 + (sink[0] == 12345.0f ? 1 : 0);
}

// GFLOP/s of the loop on so many threads at once; 0 without FMA.
double physicalPeak(int threads)
{
    if (!__builtin_cpu_supports("fma") || !__builtin_cpu_supports("avx2"))
        return 0;
    std::atomic<bool> stop{false};
    std::vector<double> flop(static_cast<std::size_t>(threads), 0.0);
    std::vector<std::thread> workers;
    QElapsedTimer timer;
    timer.start();
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { flop[std::size_t(t)] = fmaLoop(stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    for (auto &w : workers)
        w.join();
    double total = 0;
    for (double f : flop)
        total += f;
    return total / (double(timer.nsecsElapsed()) / 1e9) / 1e9;
}

void row(const QString &model, int threads, const QString &measure, const std::vector<double> &program,
         const std::vector<double> &cli, const char *unit, double scale, double load)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(program.size(), cli.size()); ++i)
        if (program[i] > 0 && cli[i] > 0)
            ratios.push_back(program[i] / cli[i]);
    std::printf("%-6s %2d  %-30s %9.1f %9.1f %-3s %6.2f  (%zu rounds, load %.0f)\n", qPrintable(model), threads,
                qPrintable(measure), median(program) * scale, median(cli) * scale, unit, median(ratios), ratios.size(), load);
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each line as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    whisper_log_set([](ggml_log_level, const char *, void *) {}, nullptr);
    const int cores = WhisperThreads::usableCores();
    const char *roundsSetting = std::getenv("QUILLMAR_BENCH_ROUNDS");
    const int rounds = roundsSetting ? std::max(1, std::atoi(roundsSetting)) : 3;
    const double loadBefore = loadAverage();
    std::printf("whisper: the program against whisper.cpp's own CLI (%s)\n", QUILLMAR_WHISPER_CLI);
    std::printf("cores %d, %d rounds, load average %.1f at the start\n", cores, rounds, loadBefore);
    std::printf("CPU backend: %s\n", qPrintable(WhisperBackend::cpuDescription()));
    if (!QFileInfo(QStringLiteral(QUILLMAR_WHISPER_CLI)).isExecutable()) {
        std::printf("whisper.cpp's CLI is not built here (it is built with the release preset)\n");
        return 1;
    }
    const int threadCounts[] = {4, 8};
    std::map<int, double> peak;
    for (int threads : threadCounts) {
        peak[threads] = physicalPeak(threads);
        std::printf("physical limit on %d threads (fused multiply-adds): %.0f GFLOP/s (load %.0f)\n", threads, peak[threads],
                    loadAverage());
    }
    QTemporaryDir waves;
    const auto wave = [&](double seconds) {
        const QString path = waves.filePath(QStringLiteral("%1s.wav").arg(seconds));
        if (!QFileInfo::exists(path))
            writeWave(path, utterance(seconds));
        return path;
    };

    std::printf("\n%-6s %2s  %-30s %9s %9s %-3s %6s\n", "model", "th", "measure", "program", "cli", "", "ratio");
    QStringList sizes = app.arguments().mid(1);
    const bool memoryAlone = sizes.removeAll(QStringLiteral("--memory")) > 0;
    if (sizes.isEmpty())
        sizes = {QStringLiteral("base")};
    for (const QString &size : sizes) {
        const QString model = modelPath(size);
        if (model.isEmpty()) {
            std::printf("%s: the generated model could not be written\n", qPrintable(size));
            continue;
        }
        // Encoder and decoder on one 10 s window, program and CLI in turn.
        for (int threads : memoryAlone ? std::vector<int>{} : std::vector<int>(std::begin(threadCounts), std::end(threadCounts))) {
            std::vector<double> encode[2], token[2];
            double flop = 0;
            {
                DirectModel program(model);
                if (!program.context)
                    continue;
                flop = encoderFlop(program.context);
                program.decode(utterance(10), threads);
                for (int r = 0; r < rounds; ++r) {
                    const Timing mine = program.decode(utterance(10), threads);
                    const CliRun theirs = runCli(model, wave(10), 10, threads);
                    encode[0].push_back(mine.encodeMs);
                    encode[1].push_back(theirs.timing.encodeMs);
                    token[0].push_back(mine.tokenMs);
                    token[1].push_back(theirs.timing.tokenMs);
                }
            }
            const double load = loadAverage();
            row(size, threads, QStringLiteral("encoder per window"), encode[0], encode[1], "ms", 1, load);
            row(size, threads, QStringLiteral("decode per token"), token[0], token[1], "ms", 1, load);
            if (peak[threads] > 0) {
                const double mine = flop / (median(encode[0]) / 1000.0) / 1e9;
                const double theirs = flop / (median(encode[1]) / 1000.0) / 1e9;
                std::printf("%-6s %2d  %-30s %8.0f%% %8.0f%%       (%.1f GFLOP per window, limit %.0f GFLOP/s)\n", qPrintable(size),
                            threads, "encoder, share of the limit", 100 * mine / peak[threads], 100 * theirs / peak[threads],
                            flop / 1e9, peak[threads]);
            }
        }
        // Release to text: one utterance through the program's analyzer against the CLI's whole file.
        for (int threads : memoryAlone ? std::vector<int>{} : std::vector<int>(std::begin(threadCounts), std::end(threadCounts))) {
            auto analyzer = analyzerFor(model, threads, false);
            if (!analyzer)
                continue;
            dictate(*analyzer, utterance(1.5));
            for (const double seconds : {3.0, 10.0}) {
                std::vector<double> mine, theirs;
                for (int r = 0; r < rounds; ++r) {
                    mine.push_back(dictate(*analyzer, utterance(seconds)));
                    theirs.push_back(runCli(model, wave(seconds), seconds, threads).timing.totalSeconds);
                }
                row(size, threads, QStringLiteral("release to text, %1 s").arg(seconds), mine, theirs, "s", 1, loadAverage());
            }
        }
        // Memory and idle CPU as a user meets the program: its settings, its thread rule, previews,
        // the hint prompt of the built-in legal terms.
        {
            const QStringList hints = VocabularyProvider::shared().contextualStrings({}, kHintLimit);
            QByteArray prompt;
            {
                DirectModel tokens(model);
                if (!tokens.context)
                    continue;
                const WhisperDecode::Prompt made = WhisperDecode::prompt(tokens.context, hints);
                prompt = made.text;
                std::vector<whisper_token> counted(1024);
                std::printf("%-6s %2s  %-30s %d of %d legal terms, %d tokens of this model's vocabulary, %d bytes\n",
                            qPrintable(size), "r", "the hint prompt", made.hintsUsed, int(hints.size()),
                            whisper_tokenize(tokens.context, prompt.constData(), counted.data(), int(counted.size())),
                            int(prompt.size()));
            }
            std::vector<double> cliPrompted, cliBare;
            for (int r = 0; r < rounds; ++r) {
                cliPrompted.push_back(runCli(model, wave(3), 3, 4, {true, prompt}).peakMegabytes);
                cliBare.push_back(runCli(model, wave(3), 3, 4, {true, {}}).peakMegabytes);
            }
            const double cliPeak = median(cliPrompted);
            std::printf("%-6s %2s  %-30s %9s %9.0f MB  without the prompt %.0f: the prompt costs %+.0f (load %.0f)\n",
                        qPrintable(size), "4", "CLI peak, the program's prompt", "", cliPeak, median(cliBare),
                        cliPeak - median(cliBare), loadAverage());
            auto analyzer = analyzerFor(model, 0, true);
            if (!analyzer)
                continue;
            // The load in the background ends before the idle figure is taken.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            // The peak from here on: the figures before are the bench's own decodes beside the program.
            resetPeakMemory();
            const double idle = statusMegabytes("VmRSS");
            const auto asAUser = [&](std::chrono::milliseconds bound = std::chrono::minutes(30)) {
                dictate(*analyzer, utterance(3), bound, hints);
            };
            asAUser();
            const double first = betweenDictations();
            double atTen = 0;
            for (int i = 1; i < kDictationsForMemory; ++i) {
                asAUser();
                if (i == 9)
                    atTen = betweenDictations();
            }
            const double last = betweenDictations();
            const double peakProgram = statusMegabytes("VmHWM");
            std::printf("%-6s %2s  %-30s %9.0f %9s MB  loaded %.0f, after 1: %.0f, after 10: %.0f, after %d: %.0f "
                        "(%+.0f over loaded, %+.0f over the first) (load %.0f)\n",
                        qPrintable(size), "r", "memory after 50 dictations", last, "", idle, first, atTen, kDictationsForMemory, last,
                        last - idle, last - first, loadAverage());
            std::printf("%-6s %2s  %-30s %9.0f %9.0f MB %+6.0f MB (load %.0f)\n", qPrintable(size), "r", "peak, the same prompt",
                        peakProgram, cliPeak, peakProgram - cliPeak, loadAverage());
            // Every other dictation cut by its bound at once, so that its abandoned decode lets go
            // while the next one begins.
            for (int i = 0; i < kDictationsForMemory; ++i)
                asAUser(i % 2 ? std::chrono::minutes(30) : std::chrono::milliseconds(1));
            const double afterCut = betweenDictations();
            std::printf("%-6s %2s  %-30s %9.0f %9s MB  %+.0f over loaded (load %.0f)\n", qPrintable(size), "r", "+50, every other cut",
                        afterCut, "", afterCut - idle, loadAverage());
            // Cancels in a row: each dictation spoken for a moment and cancelled ("Abbrechen").
            resetPeakMemory();
            const double beforeCancels = statusMegabytes("VmRSS");
            const std::vector<float> moment = utterance(double(kCancelApart.count()) / 1000.0);
            const AudioFormat format{double(kSampleRate), 1};
            for (int i = 0; i < kCancelsInARow; ++i) {
                auto transcriber = SpeechAnalyzerTranscriber::create(*analyzer, std::chrono::minutes(30));
                transcriber->setContextualStrings(hints);
                transcriber->begin(QLocale(QLocale::German, QLocale::Germany), true);
                transcriber->append(AudioBuffer(moment.data(), std::uint32_t(moment.size()), format));
                QElapsedTimer apart;
                apart.start();
                while (apart.elapsed() < kCancelApart.count())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(kCancelApart.count() - apart.elapsed()));
                transcriber->cancel();
            }
            const double cancelPeak = statusMegabytes("VmHWM");
            QElapsedTimer later;
            later.start();
            while (later.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(2000 - later.elapsed()));
            const double afterCancels = statusMegabytes("VmRSS");
            std::printf("%-6s %2s  %-30s %9.0f %9s MB  peak; 2 s later %.0f (before %.0f) (load %.0f)\n", qPrintable(size), "r",
                        "20 cancels 100 ms apart", cancelPeak, "", afterCancels, beforeCancels, loadAverage());
            const double cpuBefore = processCpuSeconds();
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const double cpuMs = (processCpuSeconds() - cpuBefore) / 5 * 1000;
            std::printf("%-6s %2s  %-30s %9.1f ms of CPU per second (load %.0f)\n", qPrintable(size), "r", "idle CPU after the dictations",
                        cpuMs, loadAverage());
        }
        if (size != QStringLiteral("base") || memoryAlone)
            continue;
        // The thread rule with busy processes beside it.
        std::printf("\nthe thread rule under load (base model, 10 s of speech, per token)\n");
        std::printf("%-14s %-8s %-14s %-8s %-14s %-8s\n", "busy processes", "rule", "rule ms/token", "fixed", "ms/token", "ratio");
        DirectModel program(model);
        const int fixed = std::clamp(cores - 1, 1, WhisperThreads::kMost);
        for (const int busy : {0, cores / 2, cores, cores * 8 / 5}) {
            BusyProcesses load(busy);
            const WhisperThreads::Choice chosen = choiceOverASecond();
            const Timing byRule = program.decode(utterance(10), chosen.threads);
            const Timing byFixed = program.decode(utterance(10), fixed);
            std::printf("%-14d %-8d %-14.1f %-8d %-14.1f %-8.2f (others busy %.1f, runnable %.1f, load %.0f)\n", busy, chosen.threads,
                        byRule.tokenMs, fixed, byFixed.tokenMs, byRule.tokenMs / byFixed.tokenMs, chosen.othersBusy,
                        chosen.othersRunning, loadAverage());
        }
    }
    std::printf("\nload average %.1f at the start, %.1f at the end\n", loadBefore, loadAverage());
    return 0;
}
