#pragma once

#include "platform/core/MainThread.h"
#include "platform/core/Problem.h"
#include "platform/core/Published.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class Clock;
class DictationController;
class DictationControllerLink;
class InstanceLock;
class LegalUpdateService;
class LinuxServices;
class QCoreApplication;
class SecondStartDBus;
class SelfTests;
class SettingsDomain;
class StatusItemController;
class TerminationSignals;
class UpdateController;
class ProgramRelaunch;
class UsageStatistics;
class WindowCoordinator;

// The program's composition root: at launch it writes the start lines, migrates the
// predecessor's settings, makes every long-lived component in a fixed order, wires them, starts
// the background loading and the controller, and schedules the two delayed start tasks; at the
// end it shuts the controller down, which rescues a dictation still open. Everything it makes
// lives until the process ends. Main thread only. It knows the views and the Linux backends, so it
// lives in program/, above every other folder.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds lawCheckDelay{8000};
    static constexpr std::chrono::milliseconds marrowHintDelay{4000};

    // All fields empty; nothing else happens.
    AppDelegate();
    // For tests: another settings domain and clock (for the dates; the start delays are real
    // time), both must outlive the delegate.
    AppDelegate(SettingsDomain &defaults, Clock &clock);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate &) = delete;
    AppDelegate &operator=(const AppDelegate &) = delete;

    // Makes the delegate the application's: the termination on the application's end, SIGTERM, SIGINT and SIGHUP
    // turned into a clean quit through the event loop, and the termination also on an end of the
    // process that bypasses the event loop (a lost display). Call once, before exec().
    void attach(QCoreApplication &application);

    // Whether this copy may run: false when another holds the lock or the lock cannot be taken,
    // after telling the user why in one line on the terminal and in the log (and,
    // when another copy runs, in a notification).
    static bool mayRun(const InstanceLock &instance);
    // Why the program cannot start here: no display to show its windows on (checked before Qt
    // starts, which would abort). None where a display or a chosen platform is set.
    static Problem displayProblem();
    // Qt on xcb through Xwayland on a Wayland desktop, unless the user chose a platform.
    static void choosePlatform();

    // The start-up sequence; runs once.
    void start();
    // Shuts the controller down when it exists; runs once.
    void shutDown();
    bool hasTerminated() const { return m_terminated; }

    // "PID 1234, Debian GNU/Linux 12 (bookworm), Kernel 6.1.0-18-amd64": the second start line.
    static QString processLine();

    AppSettings *settings() const { return m_settings.get(); }
    UsageStatistics *statistics() const { return m_statistics.get(); }
    DictationController *controller() const { return m_controller.get(); }
    StatusItemController *statusItemController() const { return m_statusItemController.get(); }
    SelfTests *selfTests() const { return m_selfTests.get(); }
    WindowCoordinator *windows() const { return m_windows.get(); }
    UpdateController *updates() const { return m_updates.get(); }
    LegalUpdateService *legalUpdates() const { return m_legalUpdates.get(); }
    LinuxServices *services() const { return m_services.get(); }

private:
    void checkLawsIfDue();
    void showMarrowHintIfDue();
    void quitOnSignal(int signalNumber);
    static void registerTerminationAtExit();

    std::unique_ptr<SettingsDomain> m_ownedDefaults;
    SettingsDomain *m_defaults = nullptr;
    Clock &m_clock;

    std::unique_ptr<TerminationSignals> m_termination;
    bool m_launched = false;
    bool m_terminated = false;

    // Declared in the order of what each is made over, so that they end in the reverse: the views
    // before the controller they follow, the controller before the services it was made over.
    std::unique_ptr<LinuxServices> m_services;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<UsageStatistics> m_statistics;
    std::unique_ptr<LegalUpdateService> m_legalUpdates;
    std::unique_ptr<DictationController> m_controller;
    // The shell's view of the controller.
    std::unique_ptr<DictationControllerLink> m_controllerLink;
    std::unique_ptr<ProgramRelaunch> m_relaunch;
    std::unique_ptr<UpdateController> m_updates;
    std::unique_ptr<WindowCoordinator> m_windows;
    std::unique_ptr<SelfTests> m_selfTests;
    std::unique_ptr<StatusItemController> m_statusItemController;
    // The answer to a second start; it opens windows through the coordinator.
    std::unique_ptr<SecondStartDBus> m_secondStart;
    QFuture<void> m_prewarm;
    // Listeners and timers that reach into the above: they go first.
    Subscription m_recordingStarts;
    Subscription m_prewarmAfterProbe;
    std::vector<Subscription> m_updateSubscriptions;
    DelayedTask m_lawCheckTask;
    DelayedTask m_marrowHintTask;
};
