// Resident memory of the idle program (after its start and the law preload) beside a minimal Qt
// tray program, both on a private desktop, measured alternately in one run.
//
// Without a desktop of its own the bench starts itself again inside scripts/with-desktop.

#include "app/AppSettings.h"
#include "bench/ProgramBenchSupport.h"
#include "base/DiagnosticsLog.h"
#include "platform/core/SettingsDomain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kRounds = 3;
// How long a program is left alone after it is ready before its memory is read.
constexpr int kSettleMs = 5000;

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1.0;
}

// VmRSS, RssAnon, RssFile and RssShmem of a process, in MB.
std::map<QByteArray, double> residentOf(qint64 pid)
{
    std::map<QByteArray, double> values;
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        for (const char *key : {"VmRSS", "RssAnon", "RssFile", "RssShmem"}) {
            if (line.startsWith(QByteArray(key) + ':'))
                values[key] = line.mid(qsizetype(std::strlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return values;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return ProgramBench::waitFor(condition, timeoutMs, 50);
}

// Starts the program, waits until its laws are loaded and it is left alone, reads its memory.
std::map<QByteArray, double> measureProgram()
{
    DiagnosticsLog::clear();
    DiagnosticsLog::flush();
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QUILLMAR_PROGRAM), {});
    if (!program.waitForStarted(5000))
        return {};
    const bool loaded = waitFor([] { return ProgramBench::logText().contains(QStringLiteral("[legal] Geladen: ")); }, 60000);
    if (!loaded)
        std::fprintf(stderr, "the program did not report its laws loaded\n");
    QThread::msleep(kSettleMs);
    std::map<QByteArray, double> values = residentOf(program.processId());
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished(5000);
    return loaded ? values : std::map<QByteArray, double>{};
}

std::map<QByteArray, double> measureTray(const char *self)
{
    QProcess tray;
    tray.start(QString::fromUtf8(self), {QStringLiteral("--minimal-tray")});
    if (!tray.waitForStarted(5000))
        return {};
    const bool ready = waitFor([&] {
        tray.waitForReadyRead(50);
        return tray.peek(64).contains("ready");
    }, 20000);
    QThread::msleep(kSettleMs);
    std::map<QByteArray, double> values = residentOf(tray.processId());
    tray.kill();
    tray.waitForFinished(5000);
    return ready ? values : std::map<QByteArray, double>{};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The anchor: a tray icon with a small menu and nothing else.
int minimalTray(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRectF(4, 4, 14, 14));
    }
    QSystemTrayIcon icon{QIcon(pixmap)};
    QMenu menu;
    menu.addAction(QStringLiteral("Diktat starten"));
    menu.addAction(QStringLiteral("Einstellungen…"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Beenden"), &app, &QApplication::quit);
    icon.setContextMenu(&menu);
    icon.show();
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--minimal-tray") == 0)
        return minimalTray(argc, argv);

    if (qEnvironmentVariableIsEmpty("QUILLMAR_DESKTOP")) {
        const QByteArray script = QUILLMAR_SOURCE_DIR "/scripts/with-desktop";
        execl(script.constData(), script.constData(), argv[0], static_cast<char *>(nullptr));
        std::perror("scripts/with-desktop");
        return 1;
    }

    QCoreApplication app(argc, argv);
    {
        // The desktop's home is fresh: a user who has set the program up, without the network
        // checks (a bench never reaches the law portal or the update feed).
        const auto domain = AppSettings::openStandardDomain();
        AppSettings settings(*domain);
        settings.hasCompletedOnboarding = true;
        settings.updateLawsAutomatically = false;
        settings.checkForUpdatesAtLaunch = false;
    }

    std::printf("load average before: %.2f\n", loadAverage());
    std::map<QByteArray, std::vector<double>> program;
    std::map<QByteArray, std::vector<double>> tray;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto &[key, value] : measureProgram())
            program[key].push_back(value);
        for (const auto &[key, value] : measureTray(argv[0]))
            tray[key].push_back(value);
    }
    if (program["VmRSS"].empty() || tray["VmRSS"].empty()) {
        std::printf("no measurement\n");
        return 1;
    }
    std::printf("%-28s %10s %10s %10s\n", "idle resident memory (MB)", "VmRSS", "RssAnon", "RssFile");
    std::printf("%-28s %10.1f %10.1f %10.1f\n", "program", median(program["VmRSS"]), median(program["RssAnon"]),
                median(program["RssFile"]));
    std::printf("%-28s %10.1f %10.1f %10.1f\n", "minimal Qt tray program", median(tray["VmRSS"]),
                median(tray["RssAnon"]), median(tray["RssFile"]));
    const double rss = median(program["VmRSS"]);
    std::printf("ratio %.2f   goal <= 60 MB   %s\n", rss / median(tray["VmRSS"]), rss <= 60.0 ? "met" : "NOT met");
    std::printf("load average after: %.2f\n", loadAverage());
    return 0;
}
