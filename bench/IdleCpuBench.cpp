// The idle program's CPU after dictations: the program on a private desktop dictates the test
// recording into a text field a number of times (hotkey held through XTest, the speech played into
// the virtual microphone), is then left alone, and its main thread's CPU time and wake-ups over a
// minute are read from /proc. Before the first dictation the same minute is read as the anchor.
//
//   IdleCpuBench [--dictations N] [--seconds S]      (defaults: 50 dictations, 60 s)
//
// Without a desktop of its own the bench starts itself again inside scripts/with-desktop.

#include "app/AppSettings.h"
#include "bench/ProgramBenchSupport.h"
#include "base/DiagnosticsLog.h"
#include "platform/core/SettingsDomain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kDefaultDictations = 50;
constexpr int kDefaultSeconds = 60;
// The goal for the idle program, in CPU milliseconds per minute.
constexpr double kGoalMsPerMinute = 50.0;
// After the last dictation: its clipboard restore (0.55 s) and the overlay's hide are over by then.
constexpr int kSettleMs = 3000;
const QString kSpeech = QStringLiteral("/usr/share/pocketsphinx/test/data/goforward.raw");

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1.0;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return ProgramBench::waitFor(condition, timeoutMs, 20);
}

// A dictation has ended once it wrote its timing line, handed its text to the rescue or heard nothing.
int endedDictations()
{
    const QString log = ProgramBench::logText();
    return int(log.count(QStringLiteral("[timing] ")) + log.count(QStringLiteral("[rescue] "))
               + log.count(QStringLiteral("Leeres Diktat")));
}

// What one thread (or, with tid 0, the whole process) has used so far.
struct Usage {
    double cpuMs = 0;
    long long wakeups = 0;
};

std::optional<Usage> usageOf(qint64 pid, qint64 tid)
{
    const QString base = tid ? QStringLiteral("/proc/%1/task/%2/").arg(pid).arg(tid) : QStringLiteral("/proc/%1/").arg(pid);
    QFile stat(base + QStringLiteral("stat"));
    QFile status(base + QStringLiteral("status"));
    if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The fields after the command's closing bracket; utime and stime are the 14th and 15th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    Usage usage;
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    usage.cpuMs = (fields[11].toDouble() + fields[12].toDouble()) * tick;
    for (const QByteArray &entry : status.readAll().split('\n')) {
        if (entry.startsWith("voluntary_ctxt_switches:"))
            usage.wakeups = entry.mid(entry.indexOf(':') + 1).trimmed().toLongLong();
    }
    // The scheduler's own count, in nanoseconds, where the kernel keeps it: finer than the ticks.
    if (tid) {
        QFile schedstat(base + QStringLiteral("schedstat"));
        if (schedstat.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> values = schedstat.readAll().split(' ');
            bool ok = false;
            const double ns = values.value(0).toDouble(&ok);
            if (ok && ns > 0)
                usage.cpuMs = ns / 1e6;
        }
    }
    return usage;
}

struct Minute {
    double mainCpuMs = 0;
    double processCpuMs = 0;
    double mainWakeupsPerSecond = 0;
};

// The program's use over `seconds` of being left alone, scaled to a minute.
std::optional<Minute> idleMinute(qint64 pid, int seconds)
{
    const auto mainBefore = usageOf(pid, pid);
    const auto processBefore = usageOf(pid, 0);
    QThread::sleep(static_cast<unsigned long>(seconds));
    const auto mainAfter = usageOf(pid, pid);
    const auto processAfter = usageOf(pid, 0);
    if (!mainBefore || !processBefore || !mainAfter || !processAfter)
        return std::nullopt;
    const double scale = 60.0 / seconds;
    return Minute{(mainAfter->cpuMs - mainBefore->cpuMs) * scale, (processAfter->cpuMs - processBefore->cpuMs) * scale,
                  double(mainAfter->wakeups - mainBefore->wakeups) / seconds};
}

void printMinute(const char *when, const Minute &minute)
{
    std::printf("%-34s %14.1f %14.1f %14.1f\n", when, minute.mainCpuMs, minute.processCpuMs, minute.mainWakeupsPerSecond);
}

// Whether somebody records from the sound server right now.
bool microphoneInUse()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    return pactl.waitForFinished(5000) && !pactl.readAllStandardOutput().trimmed().isEmpty();
}

bool playIntoMicrophone(const QStringList &arguments)
{
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.start(qEnvironmentVariable("QUILLMAR_MIC_PLAY"), arguments);
    return player.waitForFinished(60000) && player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
}

// The hotkey, the right Control key, through XTest.
class Hotkey {
public:
    Hotkey() : m_display(XOpenDisplay(nullptr)) {}
    ~Hotkey()
    {
        if (m_display) {
            set(false);
            XCloseDisplay(m_display);
        }
    }
    Hotkey(const Hotkey &) = delete;
    Hotkey &operator=(const Hotkey &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    void set(bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, XK_Control_R), down ? True : False, 0);
        XSync(m_display, False);
    }

private:
    Display *m_display;
};

// One dictation: hold the key, speak once the program records, a short pause, let go, and wait
// until the program has delivered or rescued the text.
bool dictate(Hotkey &hotkey)
{
    const int before = endedDictations();
    hotkey.set(true);
    const bool recording = waitFor(microphoneInUse, 10000);
    const bool spoken = recording && playIntoMicrophone({kSpeech})
        && playIntoMicrophone({QStringLiteral("--silence"), QStringLiteral("0.6")});
    hotkey.set(false);
    return spoken && waitFor([before] { return endedDictations() > before; }, 60000);
}

// The field the dictations go to: the desktop tests' target window, its multi-line field focused.
bool startTarget(QProcess &target)
{
    target.start(QStringLiteral(QUILLMAR_DESKTOP_TARGET), {QStringLiteral("--focus"), QStringLiteral("text")});
    if (!target.waitForStarted(5000))
        return false;
    QByteArray said;
    return waitFor([&] {
        target.waitForReadyRead(20);
        said += target.readAllStandardOutput();
        return said.contains("READY");
    }, 20000);
}

int argument(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QUILLMAR_DESKTOP")) {
        // Fifty dictations of some seven seconds each and two idle minutes pass the harness's
        // default bound on a busy machine.
        if (qEnvironmentVariableIsEmpty("QUILLMAR_DESKTOP_TIMEOUT"))
            qputenv("QUILLMAR_DESKTOP_TIMEOUT", "3600");
        const QByteArray script = QUILLMAR_SOURCE_DIR "/scripts/with-desktop";
        std::vector<char *> arguments{const_cast<char *>(script.constData())};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execv(script.constData(), arguments.data());
        std::perror("scripts/with-desktop");
        return 1;
    }
    const int dictations = argument(argc, argv, "--dictations", kDefaultDictations);
    const int seconds = argument(argc, argv, "--seconds", kDefaultSeconds);

    QCoreApplication app(argc, argv);
    {
        // The desktop's home is fresh: a user who has set the program up, English dictation on a
        // held right Control key from the harness's microphone, without the network checks.
        const auto domain = AppSettings::openStandardDomain();
        AppSettings settings(*domain);
        settings.hasCompletedOnboarding = true;
        settings.updateLawsAutomatically = false;
        settings.checkForUpdatesAtLaunch = false;
        settings.language = DictationLanguage::english;
        settings.engine = TranscriptionEngine::pocketSphinx;
        settings.hotkey = HotkeyConfig{HotkeyConfig::Mode::holdModifier, ModifierKey::rightControl, ComboHotkey::altSpace};
        settings.inputDeviceUID = qEnvironmentVariable("QUILLMAR_MIC_SOURCE");
    }
    Hotkey hotkey;
    if (!hotkey.isOpen() || qEnvironmentVariableIsEmpty("QUILLMAR_MIC_PLAY") || !QFile::exists(kSpeech)) {
        std::printf("no measurement: the bench needs the harness's X server and microphone and %s\n", qPrintable(kSpeech));
        return 1;
    }

    std::printf("load average before: %.2f\n", loadAverage());
    QProcess target;
    if (!startTarget(target)) {
        std::printf("no measurement: the target window did not start\n");
        return 1;
    }
    DiagnosticsLog::clear();
    DiagnosticsLog::flush();
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QUILLMAR_PROGRAM), {});
    const bool ready = program.waitForStarted(5000)
        && waitFor([] { return ProgramBench::logText().contains(QStringLiteral("[controller] installHotkey → OK")); }, 60000)
        && waitFor([] { return ProgramBench::logText().contains(QStringLiteral("[legal] Geladen: ")); }, 60000);
    if (!ready) {
        std::printf("no measurement: the program did not start its hotkey and load its laws\n");
        return 1;
    }
    const qint64 pid = program.processId();
    std::printf("program pid %lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
    QThread::msleep(kSettleMs);

    std::printf("%-34s %14s %14s %14s\n", "idle, per minute", "main (ms CPU)", "all (ms CPU)", "main wakeups/s");
    const auto fresh = idleMinute(pid, seconds);
    if (!fresh) {
        std::printf("no measurement: the program ended\n");
        return 1;
    }
    printMinute("before any dictation", *fresh);

    int ended = 0;
    QElapsedTimer spent;
    spent.start();
    for (int i = 0; i < dictations; ++i) {
        if (dictate(hotkey))
            ++ended;
        else
            std::fprintf(stderr, "dictation %d did not end\n", i + 1);
    }
    const qint64 spentMs = spent.elapsed();
    std::printf("dictations done\n");
    std::fflush(stdout);
    QThread::msleep(kSettleMs);
    const auto after = idleMinute(pid, seconds);
    if (!after) {
        std::printf("no measurement: the program ended\n");
        return 1;
    }
    const QString log = ProgramBench::logText();
    const QByteArray afterLabel = QStringLiteral("after %1 dictations").arg(dictations).toUtf8();
    printMinute(afterLabel.constData(), *after);
    std::printf("dictations ended: %d of %d in %.0f s (%lld delivered, %lld rescued)\n", ended, dictations,
                double(spentMs) / 1000.0, static_cast<long long>(log.count(QStringLiteral("[timing] "))),
                static_cast<long long>(log.count(QStringLiteral("[rescue] "))));
    const bool met = after->mainCpuMs < kGoalMsPerMinute && ended == dictations;
    std::printf("goal: under %.0f ms of CPU per minute on the main thread after the dictations   %s\n", kGoalMsPerMinute,
                met ? "met" : "NOT met");
    std::printf("load average after: %.2f\n", loadAverage());

    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    target.write("quit\n");
    target.waitForFinished(5000);
    return met ? 0 : 2;
}
