// What a decoding state costs, for when a dictation makes its states (WhisperModel): for each
// offered model's shape (generated models of the dimensions of base, small and large-v3-turbo q5_0,
// tests/make-whisper-model), on one thread as the program makes them:
//
//   made in              whisper_init_state: its caches, its buffers measured for the graphs
//   freed in             whisper_free_state and malloc_trim(0), what the program does after a dictation
//   resident             the process's resident memory with the model alone, with a state made,
//                        after a final decode on it, and after it is freed again
//   first decode         a final decode (1 s of speech, whisper's full window) on a state made just
//                        before against one on a state that has decoded before, in alternating
//                        rounds: the pages of a new state's buffers are touched for the first time
//                        (the minor page faults of each decode beside it)
//
// The decode is the program's (WhisperDecode) at the token limit, without the temperature
// fallback, at 4 threads. QUILLMAR_BENCH_ROUNDS sets the rounds (default 5); arguments name the
// models (default all three), each measured in its own process so that one's pages do not count
// in the next one's figures.

#include "bench/WhisperBenchSupport.h"
#include "platform/linux/whisper/WhisperBackend.h"
#include "platform/linux/whisper/WhisperDecode.h"

#include "whisper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace WhisperBenchSupport;

namespace {

constexpr int kSampleRate = 16000;
constexpr int kThreads = 4;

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

double millisecondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Decode {
    double ms = 0;
    double faults = 0;
};

Decode decode(whisper_context *context, whisper_state *state)
{
    WhisperDecode::Settings settings;
    settings.threads = kThreads;
    settings.maxTokensPerSecond = 4.0;
    settings.temperatureFallback = false;
    const std::atomic<bool> never{false};
    const long faultsBefore = minorFaults();
    QElapsedTimer timer;
    timer.start();
    WhisperDecode::text(context, state, syllableSound(1), QStringLiteral("de"), {}, settings, {&never, &never, false});
    return {millisecondsOf(timer), double(minorFaults() - faultsBefore)};
}

int measure(const QString &size, int rounds)
{
    const QString path = modelPath(size);
    if (path.isEmpty()) {
        std::printf("%s: the generated model could not be written\n", qPrintable(size));
        return 1;
    }
    whisper_context_params params = whisper_context_default_params();
    WhisperBackend::applyContextParams(params);
    whisper_context *context = whisper_init_from_file_with_params_no_state(QFile::encodeName(path).constData(), params);
    if (!context) {
        std::printf("%s: whisper.cpp could not load it\n", qPrintable(size));
        return 1;
    }
    malloc_trim(0);
    const double loaded = residentMegabytes();
    std::vector<double> made, freed, withState, afterDecode, afterFree, fresh, kept, freshFaults, keptFaults;
    // Decoded once first, so that what the first decode of all allocates beside the state counts
    // in neither row.
    whisper_state *warm = whisper_init_state(context);
    decode(context, warm);
    const double withKept = residentMegabytes();
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        whisper_state *state = whisper_init_state(context);
        made.push_back(millisecondsOf(timer));
        if (!state) {
            std::printf("%s: no state\n", qPrintable(size));
            break;
        }
        withState.push_back(residentMegabytes());
        // Alternating which goes first, so that a change of the machine's load falls on both.
        Decode onNew, onKept;
        if (r % 2 == 0) {
            onNew = decode(context, state);
            onKept = decode(context, warm);
        } else {
            onKept = decode(context, warm);
            onNew = decode(context, state);
        }
        fresh.push_back(onNew.ms);
        kept.push_back(onKept.ms);
        freshFaults.push_back(onNew.faults);
        keptFaults.push_back(onKept.faults);
        afterDecode.push_back(residentMegabytes());
        timer.restart();
        whisper_free_state(state);
        malloc_trim(0);
        freed.push_back(millisecondsOf(timer));
        afterFree.push_back(residentMegabytes());
    }
    whisper_free_state(warm);
    malloc_trim(0);
    const double alone = residentMegabytes();
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(fresh.size(), kept.size()); ++i)
        ratios.push_back(fresh[i] / kept[i]);
    std::printf("%-20s made in %.1f ms, freed and trimmed in %.1f ms; first decode %.0f ms on a new state, %.0f ms on "
                "one that decoded before (%.2f×; page faults %.0f against %.0f); resident: the model %.0f MB, a state that decoded %+.0f MB; beside it "
                "a new state %+.0f, after its decode %+.0f, freed %+.0f MB; both freed %+.0f MB over the model "
                "(%zu rounds, load %.0f)\n",
                qPrintable(size), median(made), median(freed), median(fresh), median(kept), median(ratios), median(freshFaults), median(keptFaults), loaded,
                withKept - loaded, median(withState) - withKept, median(afterDecode) - withKept, median(afterFree) - withKept,
                alone - loaded, made.size(), loadAverage());
    whisper_free(context);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    whisper_log_set([](ggml_log_level, const char *, void *) {}, nullptr);
    const char *roundsSetting = std::getenv("QUILLMAR_BENCH_ROUNDS");
    const int rounds = roundsSetting ? std::max(1, std::atoi(roundsSetting)) : 5;
    QStringList sizes = app.arguments().mid(1);
    // One model per process: the bench runs itself for each.
    if (sizes.size() == 1 && qEnvironmentVariableIsSet("QUILLMAR_BENCH_ONE"))
        return measure(sizes.first(), rounds);
    if (sizes.isEmpty())
        sizes = {QStringLiteral("base"), QStringLiteral("small"), QStringLiteral("large-v3-turbo-q5_0")};
    std::printf("decoding states, %d threads, %d rounds, load average %.1f at the start\n", kThreads, rounds, loadAverage());
    int failed = 0;
    for (const QString &size : sizes) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLMAR_BENCH_ONE"), QStringLiteral("1"));
        one.setProcessEnvironment(environment);
        one.start(QCoreApplication::applicationFilePath(), {size});
        if (!one.waitForFinished(-1) || one.exitCode() != 0)
            ++failed;
    }
    return failed;
}
