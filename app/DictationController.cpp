#include "app/DictationController.h"

#include "app/AppSettings.h"
#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "app/Notifier.h"
#include "app/UsageStatistics.h"
#include "app/WindowCoordinating.h"
#include "audio/AudioDevices.h"
#include "audio/AudioRecorder.h"
#include "base/DiagnosticsLog.h"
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
#include "system/TextInserter.h"
#include "text/EnhancementCoordinator.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace {

constexpr auto kElapsedInterval = 500ms;
constexpr auto kHotkeyRetryInterval = 2s;
constexpr auto kErrorDuration = 2200ms;
constexpr auto kNoticeDuration = 1600ms;
constexpr auto kHeldErrorRecheck = 200ms;
constexpr auto kOverlayHideDelay = 250ms;

const QString kSleepReason = QStringLiteral("Der Rechner wurde gesperrt oder ging in den Ruhezustand");
const QString kScreenLockReason = QStringLiteral("Der Bildschirm wurde gesperrt");

QString describe(const std::exception &error)
{
    if (const auto *q = dynamic_cast<const QuillmarError *>(&error))
        return q->errorDescription();
    return QString::fromUtf8(error.what());
}

void write(const DictationPasses::LogLine &line)
{
    if (line.level == DictationPasses::LogLine::Level::trace)
        DiagnosticsLog::trace(line.category, line.message);
    else
        DiagnosticsLog::note(line.category, line.message);
}

} // namespace

// One dictation from its release to the end of its pipeline. A cancel or a new dictation makes it
// stale: it stops touching the phase, the overlay and the recorder after its next wait. A cancel
// also stops its transcription; a text the run already has is still inserted or rescued.
struct DictationController::Run {
    std::shared_ptr<StreamingTranscriber> transcriber;
    // What the run needs of the dictation, taken when its recording ended, so that a cancel or the
    // next dictation cannot change it midway (a forced rescue must never become an insertion).
    std::optional<QString> rescueReason;
    double recordingDuration = 0;
    DictationContext context;
    EffectiveStyle style;
    QString engineName;
    bool cancelled = false;
    // The recognizer's bound ran out before its final text: the end may be missing.
    bool endMayBeMissing = false;
};

DictationController::DictationController(AppSettings &settings, WindowCoordinating &windows,
                                         UsageStatistics &statistics, DictationServices services)
    : m_settings(settings), m_windows(windows), m_statistics(statistics), m_services(std::move(services))
{
    m_recorder = std::make_unique<AudioRecorder>(m_services.inputDevices, m_services.makeAudioEngine(),
                                                 m_services.audioFiles, m_services.clock);
    m_hotkeyManager = std::make_unique<HotkeyManager>(m_settings.hotkey(), m_services.keyTap, m_services.permissions,
                                                      m_services.hotkeyMonitor);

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

    m_services.history.setRetentionDays(m_settings.historyRetentionDays());
    m_cancellables.push_back(m_settings.historyRetentionDays.subscribeToChanges(
        [this](const qint64 &days) { m_services.history.setRetentionDays(days); }));

    m_componentConnections.push_back(QObject::connect(
        &m_services.correctionWatcher, &CorrectionWatcher::suggested, [later, this](const CorrectionSuggestion &suggestion) {
            later([this, suggestion] { m_windows.showCorrectionSuggestion(suggestion); });
        }));

    m_cancellables.push_back(m_settings.hotkey.subscribeToChanges(
        [this](const HotkeyConfig &config) { m_hotkeyManager->update(config); }));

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
                DiagnosticsLog::note(QStringLiteral("audio"), QStringLiteral("Eingang gewechselt (") + change.text
                                         + QStringLiteral(") – gleiches Format, Aufnahme läuft weiter."));
                break;
            case K::formatChanged:
                DiagnosticsLog::note(QStringLiteral("audio"), QStringLiteral("Eingang gewechselt (") + change.text
                                         + QStringLiteral(") – anderes Format, Diktat wird hier beendet."));
                interrupt(QStringLiteral("Das Mikrofon hat mitten im Diktat gewechselt"), false);
                break;
            case K::failed:
                DiagnosticsLog::note(QStringLiteral("audio"),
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
    const bool running = m_hotkeyManager->start();
    hotkeyBlocked = !running;
    DiagnosticsLog::note(QStringLiteral("controller"),
                         QStringLiteral("installHotkey → ") + (running ? QStringLiteral("OK") : QStringLiteral("fehlgeschlagen")));
    m_permissionRetryTimer.stop();
    if (running)
        return;
    DiagnosticsLog::note(QStringLiteral("controller"), QStringLiteral("Warte auf Bedienungshilfen, prüfe alle 2 s…"));
    m_permissionRetryTimer.start(kHotkeyRetryInterval, [this] {
        if (m_services.permissions.isAccessibilityTrusted() && m_hotkeyManager->start()) {
            hotkeyBlocked = false;
            m_permissionRetryTimer.stop();
        }
    });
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
        const std::optional<QString> reason =
            m_services.analyzerUnavailableReason ? m_services.analyzerUnavailableReason(localeIdentifier) : std::nullopt;
        if (!reason)
            transcriber = m_services.makeTranscriber(TranscriptionEngine::speechAnalyzer);
        if (!transcriber) {
            DiagnosticsLog::note(QStringLiteral("speech"), QStringLiteral("Whisper nicht verfügbar – nutze PocketSphinx."));
            if (reason)
                DiagnosticsLog::note(QStringLiteral("speech"), *reason);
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

void DictationController::startElapsedTimer()
{
    elapsedDescription = QStringLiteral("0:00");
    isLongDictation = false;
    m_elapsedTimer.start(kElapsedInterval, [this] {
        const qint64 seconds = qint64(m_recorder->duration());
        elapsedDescription = QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
        if (!isLongDictation() && seconds >= qint64(AppSettings::longDictationWarning)) {
            isLongDictation = true;
            DiagnosticsLog::note(QStringLiteral("audio"), QStringLiteral("Diktat läuft länger als fünf Minuten."));
        }
        const qint64 limit = m_settings.maxDictationMinutes();
        // Divided, not multiplied: a limit near the largest integer would overflow to the past.
        if (limit > 0 && seconds / 60 >= limit) {
            DiagnosticsLog::note(QStringLiteral("audio"), QStringLiteral("Obergrenze von %1 Minuten erreicht – Diktat wird beendet.").arg(limit));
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
    DiagnosticsLog::note(QStringLiteral("menu"), QStringLiteral("Aufnahme umschalten, Phase=") + phase().statusText());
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
    DiagnosticsLog::note(QStringLiteral("controller"), QStringLiteral("Diktat unterbrochen: ") + reason);
    if (forceRescue)
        m_rescueReason = reason;
    endDictation();
}

void DictationController::fail(const QString &message)
{
    // The overlay's message goes away after a moment; the log keeps why a dictation was refused.
    DiagnosticsLog::note(QStringLiteral("controller"), QStringLiteral("Diktat nicht möglich: ") + message);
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
    m_permissionRetryTimer.stop();
    m_hotkeyManager->stop();
    removeInterruptionObservers();
    if (m_streamingTranscriber)
        m_streamingTranscriber->cancel();
    m_recorder->stop();
    if (const auto file = m_recorder->detachRecording()) {
        const QString text = livePartialText().isEmpty()
            ? QStringLiteral("(nur Tonaufnahme – beim Beenden unterbrochen)")
            : livePartialText();
        m_services.rescue.rescue(text, file, QStringLiteral("Beim Beenden des Programms unterbrochen"));
    }
}

QCoro::Task<QString> DictationController::transcribe(std::shared_ptr<Run> run)
{
    if (!run->transcriber)
        throw TranscriptionError::failed(QStringLiteral("Keine laufende Erkennung."));
    std::shared_ptr<StreamingTranscriber> transcriber = run->transcriber;
    const LifetimeToken alive = m_lifetime.token();
    const auto clear = [this, run, alive] {
        if (alive && m_streamingTranscriber == run->transcriber)
            m_streamingTranscriber.reset();
        run->transcriber.reset();
    };
    try {
        QString text = co_await transcriber->finish();
        run->endMayBeMissing = transcriber->finishWasCut();
        clear();
        co_return text;
    } catch (...) {
        clear();
        throw;
    }
}

QCoro::Task<> DictationController::runPipeline(std::shared_ptr<Run> run)
{
    const LifetimeToken alive = m_lifetime.token();
    Clock &clock = m_services.clock;
    const qint64 startMs = clock.monotonicMs();
    QString text;
    try {
        text = co_await transcribe(run);
    } catch (const std::exception &error) {
        if (!alive || !isCurrent(run))
            co_return;
        m_recorder->discardRecording();
        fail(describe(error));
        co_return;
    }
    // A cancel stops the transcription: what a cancelled recognizer hands back is no dictation.
    if (!alive || run->cancelled)
        co_return;
    const double recognitionSeconds = double(clock.monotonicMs() - startMs) / 1000.0;

    if (text.isEmpty()) {
        if (!isCurrent(run))
            co_return;
        DiagnosticsLog::note(QStringLiteral("pipeline"), QStringLiteral("Leeres Diktat – nichts erkannt."));
        m_recorder->discardRecording();
        notice(QStringLiteral("Nichts gehört"));
        co_return;
    }

    const EffectiveStyle style = run->style;
    const DictationPasses::Inputs inputs{
        .commandsEnabled = m_settings.dictationCommandsEnabled(),
        .cleanupMode = m_settings.cleanupMode(),
        .textBlocks = m_settings.textBlocks(),
        .now = clock.now(),
        .corpus = &m_services.corpus,
    };
    // Off the main thread: the clean-up and the law references of a long dictation take a while.
    const QFuture<DictationPasses::Outcome> running =
        QtConcurrent::run([text, style, inputs] { return DictationPasses::run(text, style, inputs); });
    std::erase_if(m_passesInFlight, [](const QFuture<DictationPasses::Outcome> &f) { return f.isFinished(); });
    m_passesInFlight.push_back(running);
    const DictationPasses::Outcome passes = co_await running;
    if (!alive)
        co_return;
    for (const DictationPasses::LogLine &line : passes.log)
        write(line);
    if (passes.discarded) {
        if (isCurrent(run)) {
            phase = DictationPhase::idle();
            m_windows.hideOverlay();
            m_recorder->discardRecording();
        }
        co_return;
    }
    text = passes.text;
    const double deterministicSeconds = double(clock.monotonicMs() - startMs) / 1000.0 - recognitionSeconds;

    const CleanupMode mode = m_settings.cleanupMode();
    if (usesModel(mode) && style.polishEnabled) {
        if (isCurrent(run))
            phase = DictationPhase::enhancing();
        EnhancementCoordinator coordinator(m_settings.enhancementSettings(), m_services.languageModel);
        const EnhancementOutcome outcome = co_await coordinator.run(text, style.style);
        if (!alive)
            co_return;
        text = DictationPasses::afterPolish(outcome.text, style, m_services.corpus);
        run->engineName = outcome.engineName;
        if (outcome.fallbackReason) {
            DiagnosticsLog::note(QStringLiteral("cleanup"), outcome.engineName + QStringLiteral(" statt ")
                                     + displayName(m_settings.cleanupMode()) + QStringLiteral(": ") + *outcome.fallbackReason);
            m_windows.showEnhancementFailureNotice(*outcome.fallbackReason);
        }
    } else {
        run->engineName = mode == CleanupMode::none ? QStringLiteral("Roh") : QStringLiteral("Regelbasiert");
        if (usesModel(mode) && !style.polishEnabled)
            DiagnosticsLog::trace(QStringLiteral("context"), QStringLiteral("Feinschliff ausgelassen: ") + style.reason);
    }
    lastEngineName = run->engineName;

    if (isCurrent(run))
        phase = DictationPhase::inserting();
    if (run->rescueReason) {
        rescueAndFinish(run, text, *run->rescueReason);
        co_return;
    }

    TextInserter::Outcome outcome;
    try {
        outcome = co_await m_services.insertText(text);
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        if (!text.isEmpty()) {
            rescueAndFinish(run, text, describe(error));
        } else if (isCurrent(run)) {
            m_recorder->discardRecording();
            fail(describe(error));
        }
        co_return;
    }
    if (!alive)
        co_return;

    switch (outcome) {
    case TextInserter::Outcome::notInserted:
        rescueAndFinish(run, text, QStringLiteral("Der Text kam im Zielfeld nicht an"));
        co_return;
    case TextInserter::Outcome::unconfirmed:
        DiagnosticsLog::trace(QStringLiteral("insert"), QStringLiteral("Einfügen nicht überprüfbar."));
        break;
    case TextInserter::Outcome::inserted:
        break;
    }
    const bool current = isCurrent(run);
    if (run->endMayBeMissing && current) {
        // Inserted all the same, but not silently short: the recording is kept beside the text.
        m_services.rescue.rescue(text, m_recorder->detachRecording(),
                                 QStringLiteral("Das Ende des Diktats fehlt möglicherweise, die Aufnahme ist aufbewahrt"));
    }
    deliver(run, text, startMs, recognitionSeconds, deterministicSeconds);
    if (!current)
        co_return;

    co_await clock.sleep(kOverlayHideDelay);
    if (alive && phase().kind() == DictationPhase::Kind::idle)
        m_windows.hideOverlay();
}

void DictationController::deliver(const std::shared_ptr<Run> &run, const QString &text, qint64 startMs,
                                  double recognitionSeconds, double deterministicSeconds)
{
    // A stale run's recording was deleted by the cancel, or the recorder serves the next dictation.
    const bool current = isCurrent(run);
    lastInsertedText = text;
    m_statistics.record(text, run->recordingDuration);
    if (m_settings.historyEnabled()) {
        m_services.history.record(text, run->context.appName, run->engineName,
                                  current && m_settings.historyKeepAudio() ? m_recorder->filePath() : std::nullopt);
    }
    if (m_settings.learnFromCorrections())
        m_services.correctionWatcher.watch(text, run->context.appName);
    if (current)
        m_recorder->discardRecording();
    const double totalSeconds = double(m_services.clock.monotonicMs() - startMs) / 1000.0;
    // asprintf formats in the C locale: a full stop as decimal separator whatever the user's locale.
    DiagnosticsLog::note(QStringLiteral("timing"),
                         QString::asprintf("Erkennung %.2fs · deterministisch %.3fs · gesamt %.2fs (", recognitionSeconds,
                                           deterministicSeconds, totalSeconds)
                             + run->engineName + QStringLiteral(") → ") + run->context.summary() + QStringLiteral(" [")
                             + run->style.reason + QStringLiteral("]"));
    playSound(QStringLiteral("done"), m_settings.playStopSound());
    if (current)
        phase = DictationPhase::idle();
}

void DictationController::rescueAndFinish(const std::shared_ptr<Run> &run, const QString &text, const QString &reason)
{
    // A stale run has no recording of its own any more: the text is rescued alone.
    const bool current = isCurrent(run);
    const auto audio = current ? m_recorder->detachRecording() : std::nullopt;
    m_services.rescue.rescue(text, audio, reason);
    playSound(QStringLiteral("error"), m_settings.playStopSound());
    if (!current)
        return;
    phase = DictationPhase::idle();
    m_windows.hideOverlay();
    m_recorder->discardRecording();
}

void DictationController::insertLegalText(const QString &text)
{
    insertLegalTextTask(text);
}

QCoro::Task<> DictationController::insertLegalTextTask(QString text)
{
    const LifetimeToken alive = m_lifetime.token();
    TextInserter::Outcome outcome;
    try {
        outcome = co_await m_services.insertText(text);
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        // The error message takes the phase: a recording must not go on behind it, unseen. A
        // dictation past its recording keeps its run and still delivers or rescues its text.
        if (phase().kind() == DictationPhase::Kind::recording)
            cancelDictation();
        fail(describe(error));
        co_return;
    }
    if (!alive)
        co_return;
    if (outcome == TextInserter::Outcome::notInserted)
        m_services.rescue.rescue(text, std::nullopt, QStringLiteral("Der Gesetzestext kam im Zielfeld nicht an"));
    else
        lastInsertedText = text;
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
    const QStringList lines = {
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
    DiagnosticsLog::note(QStringLiteral("diag"), lines.join(QLatin1Char('\n')));
}
