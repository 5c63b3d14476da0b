// How long the final text of N seconds of speech takes, for the bound on the final text
// (SpeechAnalyzerWhisper::finishBoundFor): each offered model's size (generated models of the
// dimensions of base, small and large-v3-turbo q5_0, tests/make-whisper-model), at the threads the
// program's rule picks now and on a machine whose every core is taken (as many busy processes
// beside it as cores). A final decode is one encoder pass of the whole 30 s window per utterance
// and a token per step; the decoder is held to the program's limit (10 tokens per second of speech
// plus 8, what a model caught in a repetition reaches; real German needs about four) without the
// temperature fallback. Prints, per model and load, the seconds for each length and the line
// through them (a fixed part and a part per second of speech), with the load average.
// Arguments name the models (default: all three).

#include "bench/WhisperBenchSupport.h"
#include "platform/linux/whisper/WhisperBackend.h"
#include "platform/linux/whisper/WhisperDecode.h"
#include "platform/linux/whisper/WhisperModelFile.h"
#include "platform/linux/whisper/WhisperSpeechModels.h"
#include "platform/linux/whisper/WhisperThreads.h"

#include "whisper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace WhisperBenchSupport;

namespace {

constexpr int kSampleRate = 16000;


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    whisper_log_set([](ggml_log_level, const char *, void *) {}, nullptr);
    QStringList sizes = app.arguments().mid(1);
    if (sizes.isEmpty())
        sizes = {QStringLiteral("base"), QStringLiteral("small"), QStringLiteral("large-v3-turbo-q5_0")};
    const int cores = WhisperThreads::usableCores();
    std::printf("final text of N s of speech; %d cores, load average %.1f at the start\n", cores, loadAverage());
    std::printf("%-20s %-10s %3s %8s %8s %8s   %s\n", "model", "beside", "th", "1 s", "5 s", "15 s",
                "fixed + per second of speech");
    const double lengths[] = {1, 5, 15};
    for (const QString &size : sizes) {
        const QString path = modelPath(size);
        if (path.isEmpty()) {
            std::printf("%s: the generated model could not be written\n", qPrintable(size));
            continue;
        }
        // Checked as the program checks a model file before whisper.cpp reads it.
        const auto checked = WhisperModelFile::inspect(path);
        if (const QString *reason = std::get_if<QString>(&checked)) {
            std::printf("%s: %s\n", qPrintable(size), qPrintable(*reason));
            continue;
        }
        const auto &file = std::get<WhisperModelFile>(checked);
        std::printf("%-20s %s, %.0f MB, memory implied %.0f MB\n", qPrintable(size),
                    qPrintable(WhisperSpeechModels::sizeClass(file.audioState, file.audioLayers, file.textLayers)),
                    double(file.byteSize) / 1e6, double(file.impliedMemory) / 1e6);
        whisper_context_params params = whisper_context_default_params();
        WhisperBackend::applyContextParams(params);
        whisper_context *context = whisper_init_from_file_with_params_no_state(QFile::encodeName(path).constData(), params);
        whisper_state *state = context ? whisper_init_state(context) : nullptr;
        if (!state) {
            std::printf("%s: whisper.cpp could not load it\n", qPrintable(size));
            whisper_free(context);
            continue;
        }
        for (const int busy : {0, cores}) {
            BusyProcesses beside(busy);
            const WhisperThreads::Choice choice = choiceOverASecond();
            WhisperDecode::Settings settings;
            settings.threads = choice.threads;
            settings.temperatureFallback = false;
            const std::atomic<bool> never{false};
            std::vector<double> seconds;
            // A first decode makes whisper's buffers resident.
            WhisperDecode::text(context, state, syllableSound(1), QStringLiteral("de"), {}, settings, {&never, &never, false});
            for (double length : lengths) {
                QElapsedTimer timer;
                timer.start();
                WhisperDecode::text(context, state, syllableSound(length), QStringLiteral("de"), {}, settings, {&never, &never, false});
                seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
            }
            // Least squares through the points.
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            for (std::size_t i = 0; i < seconds.size(); ++i) {
                sx += lengths[i];
                sy += seconds[i];
                sxx += lengths[i] * lengths[i];
                sxy += lengths[i] * seconds[i];
            }
            const double n = double(seconds.size());
            const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
            const double intercept = (sy - slope * sx) / n;
            std::printf("%-20s %-10s %3d %8.2f %8.2f %8.2f   %.2f s + %.3f s per s (others busy %.1f, runnable %.1f, "
                        "load %.0f)\n",
                        qPrintable(size), busy ? "all cores" : "as is", choice.threads, seconds[0], seconds[1], seconds[2],
                        intercept, slope, choice.othersBusy, choice.othersRunning, loadAverage());
        }
        whisper_free_state(state);
        whisper_free(context);
    }
    return 0;
}
