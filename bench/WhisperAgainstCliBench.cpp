// The program's whisper path against whisper.cpp's own command-line program, built from the same
// pinned source with its own defaults (bench/CMakeLists.txt), on the same generated base and small
// models, the same audio (the self-test's German recording, repeated to length) and the same
// threads. One run, printed as a table of ratios (program ÷ CLI; below 1 the program is faster)
// with the load average before and after.
//
//   encoder per window   one 30 s window, whisper's own timing of the encoder
//   decode per token     whisper's own timing of one decoder step
//   release to text      the program: the recording streamed at the pace of a microphone through
//                        the analyzer, then the time from the key's release to the text; the CLI:
//                        the whole file after the model is loaded (it sees the audio only then)
//   peak fraction        the base encoder's arithmetic (from the model's dimensions) per second
//                        over the best ggml matrix product of this machine on the same threads
//   memory               resident memory after 20 dictations against the CLI's peak for one
//   thread rule          the rule's choice with 0 … 1.6 × cores busy threads beside it, and the
//                        time per token with that choice against cores − 1 (at most 8)
//
// The weights are random (tests/make-whisper-model), so the decoder never decides to stop: the
// program holds it to four tokens per second of audio, the CLI decodes until its own limit. The
// per-token and per-window figures compare like with like; the release-to-text figures do not
// (real weights stop much earlier). Both decode greedily without temperature fallback.
// QUILLMAR_BENCH_THREADS sets the threads (default: the rule's choice at the start); arguments
// name the models to run ("base", "small"; default both).

#include "platform/linux/audio/AudioFilesSndfile.h"
#include "platform/linux/whisper/SpeechAnalyzerWhisper.h"
#include "platform/linux/whisper/WhisperBackend.h"
#include "platform/linux/whisper/WhisperThreads.h"
#include "speech/SpeechAnalyzerTranscriber.h"

#include "whisper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

constexpr int kSampleRate = 16000;
constexpr double kTokensPerSecond = 4.0;
constexpr int kDictationsForMemory = 20;
const QString kRecording = QStringLiteral(QUILLMAR_SOURCE_DIR "/resources/selftest/Testdiktat.flac");

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Resident memory once a background load has stopped growing it.
double settledMegabytes()
{
    double last = residentMegabytes();
    for (int still = 0, i = 0; still < 5 && i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = residentMegabytes();
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

QString modelPath(const char *size)
{
    const QString folder = QStringLiteral(QUILLMAR_BENCH_MODELS "/") + QString::fromLatin1(size);
    const QString path = folder + QStringLiteral("/ggml-") + QString::fromLatin1(size) + QStringLiteral(".bin");
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        QProcess tool;
        tool.start(QStringLiteral(QUILLMAR_MAKE_WHISPER_MODEL),
                   {path + QStringLiteral(".part"), QStringLiteral("--size"), QString::fromLatin1(size)});
        if (!tool.waitForFinished(600000) || tool.exitCode() != 0 || !QFile::rename(path + QStringLiteral(".part"), path))
            return {};
    }
    return path;
}

// The recording, mono 16 kHz, repeated to the length.
std::vector<float> speech(double seconds)
{
    static const auto read = AudioFilesSndfile().read(kRecording);
    std::vector<float> out;
    if (!read || read->samples.empty())
        return out;
    const auto frames = std::size_t(seconds * kSampleRate);
    out.reserve(frames);
    const std::size_t channels = read->format.channelCount;
    while (out.size() < frames)
        for (std::size_t i = 0; i < read->frames() && out.size() < frames; ++i)
            out.push_back(read->samples[i * channels]);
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

// One greedy decode the way the analyzer decodes (no context, one segment, no timestamps).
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
        whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        params.n_threads = threads;
        params.language = "de";
        params.no_context = true;
        params.single_segment = true;
        params.no_timestamps = true;
        params.print_progress = false;
        params.print_realtime = false;
        params.print_timestamps = false;
        params.suppress_blank = true;
        params.temperature_inc = 0.0f;
        params.max_tokens = 8 + int(std::ceil(double(audio.size()) / kSampleRate * kTokensPerSecond));
        whisper_reset_timings(context);
        QElapsedTimer timer;
        timer.start();
        Timing timing;
        if (whisper_full(context, params, audio.data(), int(audio.size())) != 0)
            return timing;
        timing.totalSeconds = timer.nsecsElapsed() / 1e9;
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

CliRun runCli(const QString &model, const QString &wave, int threads)
{
    CliRun run;
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral(QUILLMAR_WHISPER_CLI),
              {QStringLiteral("-m"), model, QStringLiteral("-f"), wave, QStringLiteral("-t"), QString::number(threads),
               QStringLiteral("-l"), QStringLiteral("de"), QStringLiteral("-nt"), QStringLiteral("-nf"), QStringLiteral("-bs"),
               QStringLiteral("1"), QStringLiteral("-bo"), QStringLiteral("1"), QStringLiteral("-fa")});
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
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) == 0)
        run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    return run;
}

QCoro::Task<> finishInto(StreamingTranscriber *transcriber, QString *text, bool *done)
{
    *text = co_await transcriber->finish();
    *done = true;
}

// A dictation through the analyzer; the seconds from the release to the text.
double dictate(SpeechAnalyzerWhisper &whisper, const std::vector<float> &audio, bool atThePaceOfAMicrophone)
{
    auto transcriber = SpeechAnalyzerTranscriber::create(whisper);
    transcriber->begin(QLocale(QLocale::German, QLocale::Germany), true);
    const AudioFormat format{double(kSampleRate), 1};
    const std::size_t block = kSampleRate / 10;
    QElapsedTimer clock;
    clock.start();
    for (std::size_t at = 0; at < audio.size(); at += block) {
        const auto n = std::uint32_t(std::min(block, audio.size() - at));
        transcriber->append(AudioBuffer(audio.data() + at, n, format));
        if (!atThePaceOfAMicrophone)
            continue;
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
    return timer.nsecsElapsed() / 1e9;
}

std::unique_ptr<SpeechAnalyzerWhisper> analyzerFor(const QString &model, int threads)
{
    SpeechAnalyzerWhisper::Settings settings;
    settings.modelFolders = {QFileInfo(model).absolutePath()};
    settings.maxTokensPerSecond = kTokensPerSecond;
    settings.temperatureFallback = false;
    settings.threads = threads;
    auto whisper = std::make_unique<SpeechAnalyzerWhisper>(settings);
    if (!whisper->isAvailable(QStringLiteral("de-DE")))
        return nullptr;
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

// The best GFLOP/s of ggml's matrix products (F32 and F16, up to 4096²) on the threads.
double matrixPeak(int threads)
{
    const QString table = QString::fromUtf8(whisper_bench_ggml_mul_mat_str(threads));
    double best = 0;
    const QRegularExpression gflops(QStringLiteral("([0-9.]+) GFLOPS"));
    for (auto it = gflops.globalMatch(table); it.hasNext();)
        best = std::max(best, it.next().captured(1).toDouble());
    return best;
}

void row(const char *model, const char *measure, double program, double cli, const char *unit)
{
    if (program < 0 || cli <= 0) {
        std::printf("%-6s %-28s %10.1f %10.1f %-3s %8s\n", model, measure, program, cli, unit, "n/a");
        return;
    }
    std::printf("%-6s %-28s %10.1f %10.1f %-3s %8.2f\n", model, measure, program, cli, unit, program / cli);
}

// Threads that spin, as other programs on a busy machine do.
class BusyThreads {
public:
    explicit BusyThreads(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile double x = 1;
                while (!m_stop)
                    x = x * 1.0000001 + 1e-9;
            });
    }
    ~BusyThreads()
    {
        m_stop = true;
        for (auto &t : m_threads)
            t.join();
    }
    BusyThreads(const BusyThreads &) = delete;
    BusyThreads &operator=(const BusyThreads &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each line as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    whisper_log_set([](ggml_log_level, const char *, void *) {}, nullptr);
    const int cores = int(std::thread::hardware_concurrency());
    const char *fixed = std::getenv("QUILLMAR_BENCH_THREADS");
    const int threads = fixed ? std::max(1, std::atoi(fixed)) : WhisperThreads::since(WhisperThreads::sampleNow()).threads;
    const double loadBefore = loadAverage();
    std::printf("whisper: the program against whisper.cpp's own CLI (%s)\n", QUILLMAR_WHISPER_CLI);
    std::printf("cores %d, threads %d, load average %.1f at the start\n", cores, threads, loadBefore);
    std::printf("CPU backend: %s\n\n", qPrintable(WhisperBackend::cpuDescription()));
    if (!QFileInfo(QStringLiteral(QUILLMAR_WHISPER_CLI)).isExecutable()) {
        std::printf("whisper.cpp's CLI is not built here (it is built with the release preset)\n");
        return 1;
    }
    QTemporaryDir waves;
    struct Length {
        const char *name;
        double seconds;
        bool small;
    };
    const Length lengths[] = {{"10 s", 10, true}, {"60 s", 60, true}, {"5 min", 300, false}};
    for (const Length &length : lengths)
        writeWave(waves.filePath(QString::fromLatin1(length.name).remove(QLatin1Char(' ')) + QStringLiteral(".wav")),
                  speech(length.seconds));

    std::printf("%-6s %-28s %10s %10s %-3s %8s\n", "model", "measure", "program", "cli", "", "ratio");
    QStringList sizes = app.arguments().mid(1);
    if (sizes.isEmpty())
        sizes = {QStringLiteral("base"), QStringLiteral("small")};
    for (const QString &sizeName : sizes) {
        const QByteArray sizeBytes = sizeName.toLatin1();
        const char *size = sizeBytes.constData();
        const QString model = modelPath(size);
        if (model.isEmpty()) {
            std::printf("%s: the generated model could not be written\n", size);
            continue;
        }
        const QString tenSeconds = waves.filePath(QStringLiteral("10s.wav"));
        const CliRun cli10 = runCli(model, tenSeconds, threads);
        Timing direct;
        double flop = 0;
        {
            DirectModel program(model);
            if (!program.context)
                continue;
            program.decode(speech(10), threads);
            direct = program.decode(speech(10), threads);
            flop = encoderFlop(program.context);
        }
        row(size, "encoder per window", direct.encodeMs, cli10.timing.encodeMs, "ms");
        row(size, "decode per token", direct.tokenMs, cli10.timing.tokenMs, "ms");
        if (std::string(size) == "base") {
            const double peak = matrixPeak(threads);
            const double achieved = flop / (direct.encodeMs / 1000.0) / 1e9;
            const double cliAchieved = flop / (cli10.timing.encodeMs / 1000.0) / 1e9;
            std::printf("%-6s %-28s %9.0f%% %9.0f%%     (%.1f GFLOP per window, peak %.0f GFLOP/s)\n", size,
                        "encoder of the peak", 100 * achieved / peak, 100 * cliAchieved / peak, flop / 1e9, peak);
        }
        const double beforeLoad = residentMegabytes();
        auto analyzer = analyzerFor(model, threads);
        if (!analyzer)
            continue;
        analyzer->preload(QStringLiteral("de-DE"));
        dictate(*analyzer, speech(0.2), false);
        const double loaded = residentMegabytes();
        dictate(*analyzer, speech(10), false);
        const double afterFirst = residentMegabytes();
        std::printf("%-6s %-28s %7.0f MB loaded (+%.0f), %.0f MB after a first 10 s dictation\n", size, "memory of the program", loaded,
                    loaded - beforeLoad, afterFirst);
        for (const Length &length : lengths) {
            if (std::string(size) == "small" && !length.small)
                continue;
            const QString wave = waves.filePath(QString::fromLatin1(length.name).remove(QLatin1Char(' ')) + QStringLiteral(".wav"));
            const CliRun cli = runCli(model, wave, threads);
            const double program = dictate(*analyzer, speech(length.seconds), true);
            row(size, qPrintable(QStringLiteral("release to text, %1").arg(QLatin1String(length.name))), program,
                cli.timing.totalSeconds, "s");
        }
        if (std::string(size) == "base") {
            // As the program decodes: its own settings, temperature fallback included.
            analyzer.reset();
            SpeechAnalyzerWhisper::Settings settings;
            settings.modelFolders = {QFileInfo(model).absolutePath()};
            settings.threads = threads;
            SpeechAnalyzerWhisper asThe(settings);
            asThe.preload(QStringLiteral("de-DE"));
            const double before = settledMegabytes();
            // Short ones: with random weights every decode falls back through all temperatures.
            dictate(asThe, speech(3), false);
            const double first = residentMegabytes();
            for (int i = 1; i < kDictationsForMemory; ++i)
                dictate(asThe, speech(3), false);
            const double twenty = residentMegabytes();
            std::printf("%-6s %-28s %10.0f %10.0f MB  %+7.0f MB (program settings: %.0f MB loaded, %.0f after the first)\n",
                        size, "memory after 20 dictations", twenty, cli10.peakMegabytes, twenty - cli10.peakMegabytes, before, first);
        }
    }

    std::printf("\nthe thread rule under load (base model, 10 s of speech, per token)\n");
    std::printf("%-14s %-8s %-14s %-10s %-14s %-8s\n", "busy threads", "rule", "rule ms/token", "cores-1", "ms/token", "ratio");
    {
        DirectModel program(modelPath("base"));
        const int old = std::clamp(cores - 1, 1, 8);
        for (const int busy : {0, cores / 2, cores, cores * 8 / 5}) {
            BusyThreads load(busy);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const int chosen = WhisperThreads::since(WhisperThreads::sampleNow()).threads;
            const Timing byRule = program.decode(speech(10), chosen);
            const Timing byOld = program.decode(speech(10), old);
            std::printf("%-14d %-8d %-14.1f %-10d %-14.1f %-8.2f\n", busy, chosen, byRule.tokenMs, old, byOld.tokenMs,
                        byRule.tokenMs / byOld.tokenMs);
        }
    }
    std::printf("\nload average %.1f at the start, %.1f at the end\n", loadBefore, loadAverage());
    return 0;
}
