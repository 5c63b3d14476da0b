#pragma once

// What the whisper benches share: their generated models, a voiced sound, the median and the load
// beside a figure, processes that spin beside the bench and the thread rule's choice under them.
// QUILLMAR_MAKE_WHISPER_MODEL and QUILLMAR_BENCH_MODELS come from the bench's CMake target.

#include "platform/linux/whisper/WhisperThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace WhisperBenchSupport {

// The generated model of a size (random weights of that shape; no weights can be fetched), made
// once into the bench's folder; empty when the tool failed.
inline QString modelPath(const QString &size)
{
    const QString folder = QStringLiteral(QUILLMAR_BENCH_MODELS "/") + size;
    const QString path = folder + QStringLiteral("/ggml-") + size + QStringLiteral(".bin");
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        QProcess tool;
        tool.start(QStringLiteral(QUILLMAR_MAKE_WHISPER_MODEL), {path + QStringLiteral(".part"), QStringLiteral("--size"), size});
        if (!tool.waitForFinished(1200000) || tool.exitCode() != 0 || !QFile::rename(path + QStringLiteral(".part"), path))
            return {};
    }
    return path;
}

// A voiced sound at 16 kHz with the rhythm of syllables and no pause long enough to close it.
inline std::vector<float> syllableSound(double seconds)
{
    constexpr int sampleRate = 16000;
    std::vector<float> out(std::size_t(seconds * sampleRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / sampleRate;
        out[i] = float((0.6 + 0.4 * std::sin(2 * M_PI * 4 * t)) * 0.15 * std::sin(2 * M_PI * 180 * t));
    }
    return out;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The one-minute load average, written beside each figure.
inline double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Processes that spin, as other programs on a busy machine do: the thread rule leaves this
// process's own CPU time out, so the load has to come from others. They end with this object, and
// with the bench when it is killed.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                // The bench may have gone before the line above.
                if (getppid() != parent)
                    _exit(0);
                volatile double x = 1;
                for (;;)
                    x = x * 1.0000001 + 1e-9;
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyProcesses()
    {
        for (pid_t child : m_children)
            kill(child, SIGKILL);
        for (pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses &) = delete;
    BusyProcesses &operator=(const BusyProcesses &) = delete;

private:
    std::vector<pid_t> m_children;
};

// The rule as a dictation's worker applies it: over a second, the runnable tasks counted as it
// waits for audio.
inline WhisperThreads::Choice choiceOverASecond()
{
    WhisperThreads::Load load;
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        load.count();
    }
    return WhisperThreads::since(load);
}

} // namespace WhisperBenchSupport
