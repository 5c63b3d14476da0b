#include "program/AppDelegate.h"

#include "app/AppSettings.h"
#include "app/DictationController.h"
#include "app/DictationRescue.h"
#include "app/Migration.h"
#include "app/PrivateData.h"
#include "app/UsageStatistics.h"
#include "base/LogCategory.h"
#include "platform/core/Folders.h"
#include "audio/AudioRecorder.h"
#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "legal/LegalCorpus.h"
#include "legal/LegalUpdateService.h"
#include "platform/linux/dbus/SecondStartDBus.h"
#include "platform/linux/freedesktop/NotificationsDBus.h"
#include "platform/core/Clock.h"
#include "platform/core/SettingsDomain.h"
#include "platform/services/LanguageModel.h"
#include "platform/services/Pasteboard.h"
#include "program/InstanceLock.h"
#include "program/LinuxServices.h"
#include "program/ProgramUpdater.h"
#include "program/TerminationSignals.h"
#include "program/WindowMakers.h"
#include "shell/DictationControllerLink.h"
#include "shell/tray/StatusItemController.h"
#include "shell/update/UpdateController.h"
#include "shell/coordinator/WindowCoordinator.h"
#include "shell/selftest/SelfTests.h"
#include "speech/VocabularyProvider.h"
#include "system/PermissionsManager.h"
#include "text/LocalModelEnhancer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <variant>

namespace {

const QString kCategory = LogCategory::app;
// A second copy tells the user before it ends; a notification service that does not answer in
// this time does not hold it up.
constexpr std::chrono::milliseconds kSecondStartNoticeTimeout{2000};

// The attached delegate, for an end of the process that bypasses the event loop: Qt's X11
// connection calls exit() when the display goes away, without aboutToQuit.
AppDelegate *g_attached = nullptr;

void terminateAtProcessExit()
{
    AppDelegate *delegate = std::exchange(g_attached, nullptr);
    if (!delegate || delegate->hasTerminated())
        return;
    DiagnosticsLog::note(kCategory, QStringLiteral("Programmende ohne Ereignisschleife – ein offenes Diktat wird gesichert."));
    delegate->shutDown();
}

} // namespace

AppDelegate::AppDelegate()
    : m_ownedDefaults(AppSettings::openStandardDomain()), m_defaults(m_ownedDefaults.get()), m_clock(Clock::system())
{
}

AppDelegate::AppDelegate(SettingsDomain &defaults, Clock &clock) : m_defaults(&defaults), m_clock(clock) {}

AppDelegate::~AppDelegate()
{
    if (g_attached == this)
        g_attached = nullptr;
    // A pre-warm still running uses the language model of the services.
    m_prewarm.waitForFinished();
}

QString AppDelegate::processLine()
{
    return QStringLiteral("PID %1, %2, Kernel %3")
        .arg(QCoreApplication::applicationPid())
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

void AppDelegate::attach(QCoreApplication &application)
{
    connect(&application, &QCoreApplication::aboutToQuit, this, &AppDelegate::shutDown);
    g_attached = this;
    m_termination = std::make_unique<TerminationSignals>();
    connect(m_termination.get(), &TerminationSignals::received, this, &AppDelegate::quitOnSignal);
    if (!m_termination->isInstalled())
        DiagnosticsLog::note(kCategory, QStringLiteral("Signale zum Beenden lassen sich nicht abfangen."));
}

Problem AppDelegate::displayProblem()
{
    // A platform chosen by hand (offscreen, a test's) is Qt's to check.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return Problem::none();
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return Problem::because(Brand::productName
                                + QStringLiteral(" zeigt seine Fenster über Xwayland, aber diese Wayland-Sitzung hat keines "
                                                 "(DISPLAY ist leer). Bitte Xwayland einschalten."));
    return Problem::because(Brand::productName
                            + QStringLiteral(" braucht einen Desktop (X11), aber es ist keine Anzeige gesetzt (DISPLAY ist "
                                             "leer). Bitte in einer grafischen Sitzung starten."));
}

void AppDelegate::choosePlatform()
{
    // On Wayland the windows run on Xwayland: a Wayland window of Qt's cannot keep the overlay and
    // the cards in their place without the focus. Where the compositor has a layer shell they are
    // its surfaces (LinuxServices); elsewhere these X11 windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool AppDelegate::mayRun(const InstanceLock &instance)
{
    QString line;
    QString unanswered;
    switch (instance.state()) {
    case InstanceLock::State::held:
        return true;
    case InstanceLock::State::heldElsewhere: {
        // Where no tray serves, the running copy opens its settings: the user's way in.
        const std::variant<bool, QString> asked = SecondStartDBus::askRunningCopy(QDBusConnection::sessionBus());
        if (const bool *shown = std::get_if<bool>(&asked); shown && *shown) {
            line = InstanceLock::settingsShownText();
            DiagnosticsLog::note(kCategory, line);
            DiagnosticsLog::flush();
            std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
            return false;
        }
        line = InstanceLock::alreadyRunningText();
        if (const QString *why = std::get_if<QString>(&asked))
            unanswered = QStringLiteral("Das laufende ") + Brand::productName
                + QStringLiteral(" antwortet nicht über den Sitzungsbus: ") + *why;
        break;
    }
    case InstanceLock::State::unavailable:
        // Without the lock a second copy could not be told, and two would dictate at once.
        line = InstanceLock::unavailableText(instance.problem());
        break;
    }
    DiagnosticsLog::note(kCategory, line);
    if (!unanswered.isEmpty())
        DiagnosticsLog::note(kCategory, unanswered);
    DiagnosticsLog::flush();
    // Started from a terminal, the user reads it there; started from the desktop's menu, in a
    // notification; the log keeps it for everyone else.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
    if (instance.state() == InstanceLock::State::heldElsewhere) {
        if (const Problem failed = NotificationsDBus(Brand::productName)
                                       .postBeforeExit(line, InstanceLock::whereItRunsText(), kSecondStartNoticeTimeout)) {
            DiagnosticsLog::note(kCategory, QStringLiteral("Mitteilung nicht gezeigt: ") + failed.reason());
            DiagnosticsLog::flush();
        }
    }
    return false;
}

void AppDelegate::quitOnSignal(int signalNumber)
{
    DiagnosticsLog::note(kCategory, QStringLiteral("Signal %1 – Programm wird beendet.").arg(signalNumber));
    QCoreApplication::quit();
}

void AppDelegate::start()
{
    if (m_launched)
        return;
    m_launched = true;

    // A tray program: closing its last window does not end it.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);

    DiagnosticsLog::note(kCategory, QStringLiteral("=== Start === ") + QCoreApplication::applicationFilePath());
    DiagnosticsLog::note(kCategory, processLine());
    // Files an earlier version made readable for every user of the machine.
    PrivateData::narrowExisting(Folders::programFolder(), DiagnosticsLog::filePath());

    // The predecessor's settings, before the store reads the domain.
    Migration::runIfNeeded(*m_defaults);

    m_settings = std::make_unique<AppSettings>(*m_defaults);
    m_settings->recordLaunch(m_clock.now());
    m_statistics = std::make_unique<UsageStatistics>(*m_defaults, m_clock);

    // The platform services the windows and the controller are made over.
    m_services = std::make_unique<LinuxServices>([settings = m_settings.get()] { return locale(settings->language()); },
                                                 [settings = m_settings.get()] { return settings->hotkeyReadsInputDevices(); });
    // A cut settings file found at start, a full disk at any time: the user hears of it once.
    m_settings->tellStorageProblems(m_services->notifier());
    // Before the first recording of this run: what lies in the recordings folder without a running
    // owner was left by a run that could not end cleanly.
    m_services->rescue().rescueLeftBehind(AudioRecorder::recordingsFolder());

    m_legalUpdates = std::make_unique<LegalUpdateService>(*m_settings, m_services->http(), m_clock,
                                                          LegalCorpus::shared(), LegalUpdateService::portalTimeouts);
    m_windows = std::make_unique<WindowCoordinator>(*m_settings, *m_statistics, *m_legalUpdates,
                                                    m_services->workspace(), m_clock);
    m_windows->setWindowMakers(windowMakers(*m_services));
    m_windows->setPanelSurfaces(m_services->panelSurfaces());
    m_windows->setCorrectionCardMaker(correctionCardMaker());
    m_windows->setMarrowHintCardMaker(marrowHintCardMaker());
    m_controller = std::make_unique<DictationController>(*m_settings, *m_windows, *m_statistics,
                                                         m_services->dictationServices());
    m_controllerLink = makeDictationControllerLink(*m_controller);
    m_windows->setController(m_controllerLink.get());

    // The update driver shows and hides its window through the coordinator.
    m_relaunch = std::make_unique<ProgramRelaunch>(*m_controller);
    m_updates = std::make_unique<UpdateController>(*m_settings, programUpdaterMaker(*m_relaunch));
    m_updateSubscriptions.push_back(m_updates->presentRequested.subscribe([this] {
        if (m_windows)
            m_windows->showUpdateWindow();
    }));
    m_updateSubscriptions.push_back(m_updates->dismissRequested.subscribe([this] {
        if (m_windows)
            m_windows->hideUpdateWindow();
    }));
    m_windows->setUpdates(m_updates.get());

    LinuxServices *services = m_services.get();
    m_statusItemController = std::make_unique<StatusItemController>(*m_controllerLink, *m_settings, *m_windows,
                                                                    services->permissions(),
                                                                    [services] { return services->desktopReport(); });
    m_selfTests = std::make_unique<SelfTests>(SelfTests::Services{
        .settings = *m_settings,
        .accessibility = services->accessibility(),
        .permissions = services->permissions(),
        .workspace = services->workspace(),
        .audioFiles = services->audioFiles(),
        .clock = services->clock(),
        .corpus = LegalCorpus::shared(),
        .makeTranscriber = [services](TranscriptionEngine engine) { return services->makeTranscriber(engine); },
        .analyzerUnavailableReason = [services](const QString &localeIdentifier) {
            return services->analyzerUnavailableReason(localeIdentifier);
        },
    });
    m_statusItemController->setSelfTests(m_selfTests.get());

    // A second start finds this copy on the bus; without a tray it opens the settings here.
    m_secondStart = std::make_unique<SecondStartDBus>(QDBusConnection::sessionBus(), [services] {
        return !services->trayNeed().isServed();
    });
    connect(m_secondStart.get(), &SecondStartDBus::settingsRequested, this, [this] {
        DiagnosticsLog::note(kCategory, QStringLiteral("Zweiter Start ohne Infobereich – Einstellungen geöffnet."));
        m_windows->showSettings(SettingsSection::general);
    });
    if (const Problem problem = m_secondStart->serve())
        DiagnosticsLog::note(kCategory,
                             QStringLiteral("Ein zweiter Start erreicht dieses Programm nicht: ") + problem.reason());

    // Loaded off the main thread now, so that the first dictation does not wait for them.
    LegalCorpus::shared().preload();
    VocabularyProvider::shared().preload();
    if (m_settings->engine() == TranscriptionEngine::speechAnalyzer)
        m_services->preloadAnalyzer(locale(m_settings->language()));

    // The model server is looked for in the background. In the mode local the model is warmed,
    // with the general style rather than an application profile's, once the look has found it.
    LanguageModel *model = &m_services->languageModel();
    if (m_settings->cleanupMode() == CleanupMode::local) {
        const WritingStyle style = m_settings->writingStyle();
        m_prewarmAfterProbe = model->probed.subscribe([this, model, style] {
            m_prewarmAfterProbe.cancel();
            m_prewarm = QtConcurrent::run([model, style] { LocalModelEnhancer::prewarm(*model, style); });
        });
    }
    model->refreshAvailability();

    m_controller->start();
    m_updates->start();

    // Both run side by side: the hint after 4 s, the law check after 8 s. The delegate
    // owns the timers, so neither runs once it is gone, and nothing stays suspended at the end.
    m_lawCheckTask.start(lawCheckDelay, [this] { checkLawsIfDue(); });
    m_marrowHintTask.start(marrowHintDelay, [this] { showMarrowHintIfDue(); });

    PermissionsManager &permissions = m_services->permissions();
    if (!permissions.isAccessibilityTrusted()) {
        DiagnosticsLog::note(kCategory, QStringLiteral("Nicht berechtigt – zeige Systemdialog."));
        permissions.requestAccessibility();
    }

    if (!m_settings->hasCompletedOnboarding())
        m_windows->showOnboarding();

    // Exit handlers run in the reverse order of their registration, the destructors of statics
    // made on first use among them (the log, the audio backend's, the session bus's). Registered
    // again as each recording has started, the termination runs before any of them is gone.
    registerTerminationAtExit();
    m_recordingStarts = m_controller->phase.subscribeToChanges([](const DictationPhase &phase) {
        if (phase.kind() == DictationPhase::Kind::recording)
            registerTerminationAtExit();
    });
}

void AppDelegate::registerTerminationAtExit()
{
    if (std::atexit(terminateAtProcessExit) != 0)
        DiagnosticsLog::note(kCategory, QStringLiteral("Kein Abschluss beim Prozessende möglich."));
}

void AppDelegate::checkLawsIfDue()
{
    m_legalUpdates->checkIfDue();
}

void AppDelegate::showMarrowHintIfDue()
{
    m_windows->showMarrowHintIfDue();
}

void AppDelegate::shutDown()
{
    if (m_terminated)
        return;
    m_terminated = true;
    // Running requests would hold the end up until they time out.
    if (m_legalUpdates)
        m_legalUpdates->stop();
    if (m_services)
        m_services->rescue().programEnds(m_services->pasteboard().outlivesProgram());
    if (m_controller)
        m_controller->shutdown();
    DiagnosticsLog::flush();
}
