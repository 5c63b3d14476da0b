#include "app/DictationController.h"
#include "app/DictationControllerRun.h"

#include "app/AppSettings.h"
#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "app/Notifier.h"
#include "app/UsageStatistics.h"
#include "app/WindowCoordinating.h"
#include "audio/AudioDevices.h"
#include "audio/AudioRecorder.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "platform/services/AudioEngine.h"
#include "platform/services/LanguageModel.h"
#include "platform/services/SessionEvents.h"
#include "platform/services/SystemSounds.h"
#include "speech/StreamingTranscriber.h"
#include "speech/VocabularyProvider.h"
#include "system/CorrectionWatcher.h"
#include "system/HotkeyManager.h"
#include "system/PermissionsManager.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kElapsedInterval = 500ms;
constexpr auto kHotkeyRetryInterval = 2s;
// A hotkey that stays blocked for the same reason is said again this often, in one short line.
constexpr auto kStillBlockedNoteInterval = std::chrono::milliseconds(5min);
constexpr auto kErrorDuration = 2200ms;
constexpr auto kNoticeDuration = 1600ms;
constexpr auto kHeldErrorRecheck = 200ms;

const QString kSleepReason = QStringLiteral("Der Rechner wurde gesperrt oder ging in den Ruhezustand");
const QString kScreenLockReason = QStringLiteral("Der Bildschirm wurde gesperrt");

} // namespace

using DictationControllerParts::describe;

DictationController::DictationController(AppSettings &settings, WindowCoordinating &windows,
                                         UsageStatistics &statistics, DictationServices services)
    : m_settings(settings), m_windows(windows), m_statistics(statistics), m_services(std::move(services))
{
    m_recorder = std::make_unique<AudioRecorder>(m_services.inputDevices, m_services.makeAudioEngine(),
                                                 m_services.audioFiles, m_services.clock);
    if (m_services.hotkeyTrigger)
        m_hotkeyManager = std::make_unique<HotkeyManager>(m_settings.hotkey(), *m_services.hotkeyTrigger,
                                                          m_services.permissions);
    else
        m_hotkeyManager = std::make_unique<HotkeyManager>(m_settings.hotkey(), m_services.keyTap,
                                                          m_services.permissions, m_services.hotkeyMonitor);

    const LifetimeToken alive = m_lifetime.token();
    const auto later = [alive](std::function<void()> work) { MainThread::post(alive.guarded(std::move(work))); };
    HotkeyManager *hotkey = m_hotkeyManager.get();
    QObject::connect(hotkey, &HotkeyManager::pressed, [later, this] { later([this] { beginDictation(); }); });
    QObject::connect(hotkey, &HotkeyManager::released, [later, this] { later([this] { endDictation(); }); });
    // A modifier held together with another key is a key combination (AltGr+Q), not a dictation.
    QObject::connect(hotkey, &HotkeyManager::holdInterrupted, [later, this] {
        later([this] {
            if (phase().kind() == DictationPhase::Kind::recording)
                cancelDictation();
        });
    });
    // A desktop that reports presses only: the hotkey works as the status menu's toggle.
    QObject::connect(hotkey, &HotkeyManager::toggled, [later, this] { later([this] { toggleDictation(); }); });
    // Told only when it changes: a refused retry every 2 s would rebuild the status menu, open or not.
    QObject::connect(hotkey, &HotkeyManager::useChanged, [this] {
        if (hotkeyUse() != m_hotkeyManager->use())
            hotkeyUse = m_hotkeyManager->use();
    });
    // The desktop dropped the hotkey: blocked, and tried again as after a failed start.
    QObject::connect(hotkey, &HotkeyManager::lost, [later, this](const QString &) { later([this] { installHotkey(); }); });

    m_services.history.setRetentionDays(m_settings.historyRetentionDays());
    m_cancellables.push_back(m_settings.historyRetentionDays.subscribeToChanges(
        [this](const qint64 &days) { m_services.history.setRetentionDays(days); }));

    m_componentConnections.push_back(QObject::connect(
        &m_services.correctionWatcher, &CorrectionWatcher::suggested, [later, this](const CorrectionSuggestion &suggestion) {
            later([this, suggestion] { m_windows.showCorrectionSuggestion(suggestion); });
        }));

    m_cancellables.push_back(m_settings.hotkey.subscribeToChanges(
        [this](const HotkeyConfig &config) { m_hotkeyManager->update(config); }));
    // Allowing the keyboard devices changes the desktop's route for the same hotkey.
    m_cancellables.push_back(m_settings.hotkeyReadsInputDevices.subscribeToChanges(
        [this](bool) { m_hotkeyManager->rebind(); }));

    m_recorder->setPreferredDeviceUID(m_settings.inputDeviceUID());
    m_cancellables.push_back(m_settings.inputDeviceUID.subscribeToChanges(
        [this](const std::optional<QString> &uid) { m_recorder->setPreferredDeviceUID(uid); }));

    AudioRecorder *recorder = m_recorder.get();
    QObject::connect(recorder, &AudioRecorder::levelMeasured,
                     [later, this](float level) { later([this, level] { inputLevel = level; }); });
    QObject::connect(recorder, &AudioRecorder::configurationChangeReported, [later, this](const AudioRecorder::ConfigurationChange &change) {
        later([this, change] {
            using K = AudioRecorder::ConfigurationChange::Kind;
            switch (change.kind) {
            case K::resumed:
                DiagnosticsLog::note(LogCategory::audio, QStringLiteral("Eingang gewechselt (") + change.text
                                         + QStringLiteral(") – gleiches Format, Aufnahme läuft weiter."));
                break;
            case K::formatChanged:
                DiagnosticsLog::note(LogCategory::audio, QStringLiteral("Eingang gewechselt (") + change.text
                                         + QStringLiteral(") – anderes Format, Diktat wird hier beendet."));
                interrupt(QStringLiteral("Das Mikrofon hat mitten im Diktat gewechselt"), false);
                break;
            case K::failed:
                DiagnosticsLog::note(LogCategory::audio,
                                     QStringLiteral("Nach dem Gerätewechsel kein Eingang: ") + change.text);
                interrupt(QStringLiteral("Nach dem Mikrofonwechsel kam kein Ton mehr an"), false);
                break;
            }
        });
    });
}

DictationController::~DictationController()
{
    m_lifetime.end();
    for (const auto &connection : m_componentConnections)
        QObject::disconnect(connection);
    for (QFuture<DictationPasses::Outcome> &passes : m_passesInFlight)
        passes.waitForFinished();
    // A pipeline still waiting for its transcript is woken, finds the controller gone and ends;
    // otherwise its suspended frame would never be freed.
    if (m_currentRun && m_currentRun->transcriber)
        m_currentRun->transcriber->cancel();
    if (m_streamingTranscriber)
        m_streamingTranscriber->cancel();
}

DictationHistory &DictationController::history() const
{
    return m_services.history;
}

bool DictationController::isCurrent(const std::shared_ptr<Run> &run) const
{
    return run && run == m_currentRun;
}

void DictationController::playSound(const QString &name, bool enabled)
{
    if (enabled)
        m_services.sounds.play(name);
}

void DictationController::start()
{
    installHotkey();
    installInterruptionObservers();
    m_services.notifier.requestAuthorizationIfNeeded();
}

void DictationController::installInterruptionObservers()
{
    removeInterruptionObservers();
    SessionEvents *events = &m_services.sessionEvents;
    const LifetimeToken alive = m_lifetime.token();
    const auto onMain = [this, alive](QString reason) {
        return [this, alive, reason] { MainThread::post(alive.guarded([this, reason] { interrupt(reason, true); })); };
    };
    m_interruptionObservers.push_back(QObject::connect(events, &SessionEvents::willSleep, onMain(kSleepReason)));
    m_interruptionObservers.push_back(
        QObject::connect(events, &SessionEvents::sessionResignedActive, onMain(kSleepReason)));
    m_interruptionObservers.push_back(QObject::connect(events, &SessionEvents::screenLocked, onMain(kScreenLockReason)));
}

void DictationController::removeInterruptionObservers()
{
    for (const auto &connection : m_interruptionObservers)
        QObject::disconnect(connection);
    m_interruptionObservers.clear();
}

void DictationController::installHotkey()
{
    installHotkeyNow();
}

QCoro::Task<std::optional<bool>> DictationController::startHotkeyOnce(bool retrying)
{
    const LifetimeToken alive = m_lifetime.token();
    const quint64 attempt = ++m_hotkeyAttempt;
    m_hotkeyStarting = true;
    // Made outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<bool> starting =
        m_hotkeyManager->start(retrying ? HotkeyManager::StartNotes::whenChanged : HotkeyManager::StartNotes::all);
    const bool running = co_await starting;
    if (!alive || attempt != m_hotkeyAttempt)
        co_return std::nullopt;
    m_hotkeyStarting = false;
    co_return running;
}

QCoro::Task<> DictationController::installHotkeyNow()
{
    QCoro::Task<std::optional<bool>> starting = startHotkeyOnce(false);
    const std::optional<bool> started = co_await starting;
    if (!started)
        co_return;
    const bool running = *started;
    hotkeyBlocked = !running;
    DiagnosticsLog::note(LogCategory::controller,
                         QStringLiteral("installHotkey → ") + (running ? QStringLiteral("OK") : QStringLiteral("fehlgeschlagen")));
    const quint64 retry = ++m_hotkeyRetry;
    if (running)
        co_return;
    if (m_hotkeyManager->usesTrigger())
        DiagnosticsLog::note(LogCategory::controller, QStringLiteral("Hotkey nicht gebunden (")
                                                               + m_hotkeyManager->startProblem().reason()
                                                               + QStringLiteral("), prüfe alle 2 s…"));
    else
        DiagnosticsLog::note(LogCategory::controller, QStringLiteral("Warte auf Bedienungshilfen, prüfe alle 2 s…"));
    m_hotkeyBlockedReason = m_hotkeyManager->startProblem().reason();
    m_hotkeyBlockedSinceMs = m_hotkeyBlockedNotedMs = m_services.clock.monotonicMs();
    retryHotkey(retry);
}

QCoro::Task<> DictationController::retryHotkey(quint64 retry)
{
    const LifetimeToken alive = m_lifetime.token();
    for (;;) {
        co_await m_services.clock.sleep(kHotkeyRetryInterval);
        if (!alive || retry != m_hotkeyRetry)
            co_return;
        // The desktop that binds the hotkey needs no accessibility bus.
        const bool mayStart = m_hotkeyManager->usesTrigger() || m_services.permissions.isAccessibilityTrusted();
        if (!mayStart || m_hotkeyStarting)
            continue;
        QCoro::Task<std::optional<bool>> starting = startHotkeyOnce(true);
        const std::optional<bool> started = co_await starting;
        if (!alive || retry != m_hotkeyRetry || !started)
            co_return;
        if (*started) {
            hotkeyBlocked = false;
            ++m_hotkeyRetry;
            co_return;
        }
        noteRetryFailed();
    }
}

void DictationController::noteRetryFailed()
{
    const QString reason = m_hotkeyManager->startProblem().reason();
    const qint64 now = m_services.clock.monotonicMs();
    // A new reason: the hotkey manager has written the try's lines.
    if (reason != m_hotkeyBlockedReason) {
        m_hotkeyBlockedReason = reason;
        m_hotkeyBlockedNotedMs = now;
        return;
    }
    if (now - m_hotkeyBlockedNotedMs < kStillBlockedNoteInterval.count())
        return;
    m_hotkeyBlockedNotedMs = now;
    const qint64 minutes = (now - m_hotkeyBlockedSinceMs) / 60'000;
    DiagnosticsLog::note(LogCategory::controller,
                         QStringLiteral("Hotkey seit %1 min nicht gebunden, prüfe weiter alle 2 s…").arg(minutes));
}

void DictationController::beginDictation()
{
    const auto kind = phase().kind();
    if (kind != DictationPhase::Kind::idle && kind != DictationPhase::Kind::error)
        return;
    if (!isGranted(m_services.permissions.microphoneState())) {
        fail(QStringLiteral("Mikrofon-Zugriff fehlt"));
        m_windows.showOnboarding();
        return;
    }
    if (m_settings.engine() == TranscriptionEngine::pocketSphinx && !isGranted(m_services.permissions.speechState())) {
        // Where the platform knows what is missing (no recognizer for the language), that is the message.
        const QString advice = m_services.permissions.speechAdvice();
        fail(advice.isEmpty() ? QStringLiteral("Spracherkennung nicht erlaubt") : advice);
        m_windows.showOnboarding();
        return;
    }
    // Looked at again while the user speaks, so that the clean-up knows whether the server is there.
    if (usesModel(m_settings.cleanupMode()))
        m_services.languageModel.refreshAvailability();
    // A pipeline still running for an earlier dictation no longer owns the recorder.
    m_currentRun.reset();
    livePartialText = QString();
    polishFallbackLine = QString();
    recordingRescued = false;
    m_rescueReason.reset();
    inputLevel = 0.0f;

    const bool aware = m_settings.contextAwareStyle();
    context = aware ? m_services.captureContext() : DictationContext::unknown();
    effectiveStyle = EffectiveStyle::resolve(context(), aware ? m_settings.appProfiles() : QList<AppProfile>{},
                                             m_settings.writingStyle(), true);
    if (context().field == DictationContext::FieldKind::secure) {
        fail(QStringLiteral("Passwortfeld – hier wird nicht eingefügt"));
        return;
    }

    std::shared_ptr<StreamingTranscriber> transcriber;
    if (m_settings.engine() == TranscriptionEngine::speechAnalyzer) {
        // The analyzer only when it serves the dictation's language.
        const QString localeIdentifier = recognizerLocaleIdentifier(locale(m_settings.language()));
        const Problem reason =
            m_services.analyzerUnavailableReason ? m_services.analyzerUnavailableReason(localeIdentifier) : Problem::none();
        if (!reason)
            transcriber = m_services.makeTranscriber(TranscriptionEngine::speechAnalyzer);
        if (!transcriber) {
            DiagnosticsLog::note(LogCategory::speech, QStringLiteral("Whisper nicht verfügbar – nutze PocketSphinx."));
            if (reason)
                DiagnosticsLog::note(LogCategory::speech, reason.reason());
        }
    }
    if (!transcriber)
        transcriber = m_services.makeTranscriber(TranscriptionEngine::pocketSphinx);

    const LifetimeToken alive = m_lifetime.token();
    QObject::connect(transcriber.get(), &StreamingTranscriber::partialResult, [this, alive](const QString &text) {
        MainThread::post(alive.guarded([this, text] {
            livePartialText = text;
            m_recorder->keepLiveText(text);
        }));
    });
    const qint64 limit = m_settings.contextualLimit();
    if (m_settings.legalVocabularyEnabled()) {
        transcriber->setContextualStrings(
            VocabularyProvider::shared().contextualStrings(m_settings.userDictionary(), int(std::clamp<qint64>(limit, 0, INT_MAX))));
    } else {
        // A negative limit (only possible in an edited settings file) primes with no user terms.
        transcriber->setContextualStrings(m_settings.userDictionary().mid(0, qsizetype(std::max<qint64>(limit, 0))));
    }

    try {
        transcriber->begin(locale(m_settings.language()), m_settings.onDeviceRecognitionOnly());
        m_streamingTranscriber = transcriber;
        std::weak_ptr<StreamingTranscriber> weak = transcriber;
        m_recorder->setOnBuffer([weak](const AudioBuffer &buffer) {
            if (auto t = weak.lock())
                t->append(buffer);
        });
        m_recorder->start(true);
    } catch (const std::exception &error) {
        if (m_streamingTranscriber)
            m_streamingTranscriber->cancel();
        m_streamingTranscriber.reset();
        m_recorder->setOnBuffer({});
        fail(describe(error));
        return;
    }
    phase = DictationPhase::recording();
    startElapsedTimer();
    m_windows.showOverlay();
    playSound(QStringLiteral("start"), m_settings.playStartSound());
}

double DictationController::recordingDuration() const
{
    return m_recorder->duration();
}

void DictationController::startElapsedTimer()
{
    elapsedDescription = QStringLiteral("0:00");
    isLongDictation = false;
    m_elapsedTimer.start(kElapsedInterval, [this] {
        const qint64 seconds = qint64(m_recorder->duration());
        elapsedDescription = QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
        if (!isLongDictation() && seconds >= qint64(AppSettings::longDictationWarning)) {
            isLongDictation = true;
            DiagnosticsLog::note(LogCategory::audio, QStringLiteral("Diktat läuft länger als fünf Minuten."));
        }
        const qint64 limit = m_settings.maxDictationMinutes();
        // Divided, not multiplied: a limit near the largest integer would overflow to the past.
        if (limit > 0 && seconds / 60 >= limit) {
            DiagnosticsLog::note(LogCategory::audio, QStringLiteral("Obergrenze von %1 Minuten erreicht – Diktat wird beendet.").arg(limit));
            endDictation();
        }
    });
}

void DictationController::endDictation()
{
    if (phase().kind() != DictationPhase::Kind::recording)
        return;
    m_elapsedTimer.stop();
    m_lastRecordingDuration = m_recorder->duration();
    m_recorder->stop();
    m_recorder->setOnBuffer({});
    inputLevel = 0.0f;
    if (m_lastRecordingDuration >= minimumRecordingDuration) {
        phase = DictationPhase::transcribing();
        auto run = std::make_shared<Run>();
        run->transcriber = m_streamingTranscriber;
        run->rescueReason = m_rescueReason;
        run->recordingDuration = m_lastRecordingDuration;
        run->context = context();
        run->style = effectiveStyle();
        m_currentRun = run;
        runPipeline(run);
        return;
    }
    if (m_streamingTranscriber)
        m_streamingTranscriber->cancel();
    m_streamingTranscriber.reset();
    m_recorder->discardRecording();
    phase = DictationPhase::idle();
    m_windows.hideOverlay();
}

void DictationController::toggleDictation()
{
    DiagnosticsLog::note(LogCategory::menu, QStringLiteral("Aufnahme umschalten, Phase=") + phase().statusText());
    if (phase().kind() == DictationPhase::Kind::recording)
        endDictation();
    else
        beginDictation();
}

void DictationController::cancelDictation()
{
    m_elapsedTimer.stop();
    m_rescueReason.reset();
    inputLevel = 0.0f;
    if (m_currentRun)
        m_currentRun->cancelled = true;
    m_currentRun.reset();
    if (m_streamingTranscriber)
        m_streamingTranscriber->cancel();
    m_streamingTranscriber.reset();
    m_recorder->stop();
    m_recorder->setOnBuffer({});
    m_recorder->discardRecording();
    phase = DictationPhase::idle();
    m_windows.hideOverlay();
}

void DictationController::interrupt(const QString &reason, bool forceRescue)
{
    if (phase().kind() != DictationPhase::Kind::recording)
        return;
    DiagnosticsLog::note(LogCategory::controller, QStringLiteral("Diktat unterbrochen: ") + reason);
    if (forceRescue)
        m_rescueReason = reason;
    endDictation();
}

void DictationController::fail(const QString &message)
{
    // The overlay's message goes away after a moment; the log keeps why a dictation was refused.
    DiagnosticsLog::note(LogCategory::controller, QStringLiteral("Diktat nicht möglich: ") + message);
    m_streamingTranscriber.reset();
    m_recorder->setOnBuffer({});
    phase = DictationPhase::error(message);
    playSound(QStringLiteral("error"), m_settings.playStopSound());
    m_windows.showOverlay();
    returnToIdleAfter(kErrorDuration, DictationPhase::Kind::error);
}

void DictationController::notice(const QString &message)
{
    phase = DictationPhase::notice(message);
    m_windows.showOverlay();
    returnToIdleAfter(kNoticeDuration, DictationPhase::Kind::notice);
}

QCoro::Task<> DictationController::returnToIdleAfter(std::chrono::milliseconds delay, DictationPhase::Kind kind)
{
    const LifetimeToken alive = m_lifetime.token();
    co_await m_services.clock.sleep(delay);
    // A refusal stays while the key that asked for the dictation is still held: a message that
    // says what to install is longer than a glance, and the user is waiting for it.
    while (alive && kind == DictationPhase::Kind::error && phase().kind() == kind && m_hotkeyManager->isHotkeyDown())
        co_await m_services.clock.sleep(kHeldErrorRecheck);
    if (!alive || phase().kind() != kind)
        co_return;
    phase = DictationPhase::idle();
    m_windows.hideOverlay();
}

void DictationController::shutdown()
{
    m_elapsedTimer.stop();
    m_services.correctionWatcher.stop();
    ++m_hotkeyRetry;
    m_hotkeyManager->stop();
    removeInterruptionObservers();
    if (m_streamingTranscriber)
        m_streamingTranscriber->cancel();
    m_recorder->stop();
    if (const auto file = m_recorder->detachRecording()) {
        // Without a recognised word the rescue keeps the recording alone and says so.
        m_services.rescue.rescue(livePartialText(), file, QStringLiteral("Beim Beenden des Programms unterbrochen"));
    }
}

void DictationController::writeDiagnostics()
{
    AudioDevices devices(m_services.inputDevices);
    QString microphone = QStringLiteral("Systemvorgabe");
    if (const auto uid = m_settings.inputDeviceUID()) {
        for (const AudioInputDevice &device : devices.inputs()) {
            if (device.uid == *uid) {
                microphone = device.name;
                break;
            }
        }
    }
    QStringList lines = {
        QStringLiteral("--- Diagnose ---"),
        QStringLiteral("  ") + m_hotkeyManager->diagnosticsSummary(),
        QStringLiteral("  Mikrofon: ") + rawValue(m_services.permissions.microphoneState()),
        QStringLiteral("  Spracherkennung: ") + rawValue(m_services.permissions.speechState()),
        QStringLiteral("  Phase: ") + phase().statusText(),
        QStringLiteral("  hotkeyBlocked: ") + (hotkeyBlocked() ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("  Engine: ") + displayName(m_settings.engine()) + QStringLiteral(", Sprache: ") + rawValue(m_settings.language()),
        QStringLiteral("  Mikrofon: ") + microphone + QStringLiteral(" (verfügbar: %1)").arg(devices.inputs().size()),
        QStringLiteral("  Diktate gesamt: %1, Wörter: %2").arg(m_statistics.dictationCount()).arg(m_statistics.wordCount()),
        QStringLiteral("  Gerettete Diktate vorhanden: ") + (DictationRescue::hasEntries() ? QStringLiteral("true") : QStringLiteral("false")),
    };
    if (m_services.desktopReport) {
        const DesktopReport desktop = m_services.desktopReport();
        lines << QStringLiteral("  Desktop: ") + desktop.desktop;
        for (const DesktopReport::Need &need : desktop.needs)
            lines << QStringLiteral("  ") + need.name + QStringLiteral(": ") + need.summary();
    }
    DiagnosticsLog::note(LogCategory::diag, lines.join(QLatin1Char('\n')));
}
