#pragma once

#include "app/DictationControllerState.h"
#include "app/DictationPasses.h"
#include "app/DictationPhase.h"
#include "platform/core/Lifetime.h"
#include "platform/core/MainThread.h"
#include "platform/core/Problem.h"
#include "platform/core/Published.h"
#include "platform/services/DesktopReport.h"
#include "system/TextInserter.h"
#include "text/DictationContext.h"
#include "text/EffectiveStyle.h"

#include <QCoro/QCoroTask>

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class AppSettings;
class AudioEngine;
class AudioFiles;
class AudioRecorder;
class Clock;
class CorrectionWatcher;
class DictationHistory;
class DictationRescue;
class HotkeyManager;
class HotkeyTrigger;
class InputDevices;
class KeyEventTap;
class LanguageModel;
class LegalCorpus;
class Notifier;
class PermissionsManager;
class SessionEvents;
class StreamingTranscriber;
class SystemSounds;
class UsageStatistics;
class WindowCoordinating;
enum class TranscriptionEngine;

// Everything the controller uses from outside that is not a setting: the platform services and
// the components the application delegate makes. All must outlive the controller.
struct DictationServices {
    InputDevices &inputDevices;
    std::function<std::unique_ptr<AudioEngine>()> makeAudioEngine;
    AudioFiles &audioFiles;
    KeyEventTap &keyTap;
    PermissionsManager &permissions;
    // TextInserter::insert in the program.
    std::function<QCoro::Task<TextInserter::Outcome>(QString text)> insertText;
    DictationRescue &rescue;
    Notifier &notifier;
    SessionEvents &sessionEvents;
    SystemSounds &sounds;
    LegalCorpus &corpus;
    LanguageModel &languageModel;
    Clock &clock;
    // The context of the focused field (ContextDetector::capture in the program).
    std::function<DictationContext()> captureContext;
    // A new transcriber for the engine; none when that engine is not available here.
    std::function<std::shared_ptr<StreamingTranscriber>(TranscriptionEngine)> makeTranscriber;
    // The correction watcher (made by the delegate over the accessibility services).
    CorrectionWatcher &correctionWatcher;
    // The history store; the program's own folder in the program.
    DictationHistory &history;
    // The hotkey's diagnostic cross-check: a second tap whose modifier changes are only counted.
    KeyEventTap *hotkeyMonitor = nullptr;
    // Where the desktop binds the hotkey itself (Wayland): used instead of keyTap and its monitor.
    HotkeyTrigger *hotkeyTrigger = nullptr;
    // Why the analyzer engine cannot serve a locale ("de-DE"); none when it can. Unset: the
    // engine is taken whenever makeTranscriber gives one.
    std::function<Problem(const QString &localeIdentifier)> analyzerUnavailableReason = {};
    // What this desktop serves of each need, for the diagnostics; unset: the block names none.
    std::function<DesktopReport()> desktopReport = {};
    // Why this desktop takes no paste keys from the program (no route serves them); none where one
    // does. Unset: the desktop takes them.
    std::function<Problem()> pasteKeysRefusal = {};
};

// Drives each dictation from the hotkey press through recording, recognition, the text passes and
// the insertion, one at a time. Observable; main thread only.
class DictationController : public DictationControllerState {
public:
    static constexpr double minimumRecordingDuration = 0.35;

    DictationController(AppSettings &settings, WindowCoordinating &windows, UsageStatistics &statistics,
                        DictationServices services);
    ~DictationController();
    DictationController(const DictationController &) = delete;
    DictationController &operator=(const DictationController &) = delete;

    static inline const QString polishFallbackText = QStringLiteral("Ohne Sprachmodell bereinigt – Grund im Protokoll");

    DictationHistory &history() const;
    // Seconds the running recording has lasted, by the recorder's own clock; 0 between recordings.
    double recordingDuration() const;
    UsageStatistics &statistics() const { return m_statistics; }

    void start();
    void installHotkey();
    void beginDictation();
    void endDictation();
    void toggleDictation();
    void cancelDictation();
    void shutdown();
    // Inserts a law text from the law lookup at the cursor; returns at once.
    void insertLegalText(const QString &text);
    // Writes the diagnostics block to the log.
    void writeDiagnostics();

private:
    struct Run;
    void interrupt(const QString &reason, bool forceRescue);
    void fail(const QString &message);
    void notice(const QString &message);
    void startElapsedTimer();
    void installInterruptionObservers();
    void removeInterruptionObservers();
    QCoro::Task<> installHotkeyNow();
    // Tries the hotkey again every 2 s by the clock until it runs, or until a later install, the
    // end or the controller's end calls retry `retry` off.
    QCoro::Task<> retryHotkey(quint64 retry);
    // A try of the retry failed: said when its reason is new, and otherwise now and then.
    void noteRetryFailed();
    // One start of the hotkey; empty when a later start or the controller's end came first. A
    // retry's start writes its lines only when its outcome differs from the try before.
    QCoro::Task<std::optional<bool>> startHotkeyOnce(bool retrying);
    // The pipeline of one run, step by step. Each step hands the next its text, or none when the
    // run has ended in it (shown, kept or dropped as the step says).
    QCoro::Task<> runPipeline(std::shared_ptr<Run> run);
    // The recognizer's final text; none after a failure, a cancel or an empty dictation.
    QCoro::Task<std::optional<QString>> recognise(std::shared_ptr<Run> run);
    QCoro::Task<QString> transcribe(std::shared_ptr<Run> run);
    // The deterministic passes, off the main thread; none when a spoken command discarded all.
    QCoro::Task<std::optional<QString>> applyPasses(std::shared_ptr<Run> run, QString text);
    // The language model's clean-up where the mode and the style ask for it; names the engine.
    QCoro::Task<std::optional<QString>> polish(std::shared_ptr<Run> run, QString text);
    // The insertion; none when the text was rescued instead or the insertion failed.
    QCoro::Task<std::optional<TextInserter::Outcome>> insert(std::shared_ptr<Run> run, QString text);
    // The text arrived (or cannot be checked): history, statistics, sound, the overlay away.
    QCoro::Task<> deliver(std::shared_ptr<Run> run, QString text);
    // The inserter's outcome, or the German description of its error.
    QCoro::Task<std::variant<TextInserter::Outcome, QString>> tryInsert(QString text);
    QCoro::Task<> insertLegalTextTask(QString text);
    QCoro::Task<> returnToIdleAfter(std::chrono::milliseconds delay, DictationPhase::Kind kind);
    void rescueAndFinish(const std::shared_ptr<Run> &run, const QString &text, const QString &reason);
    // Why a text that did not arrive is rescued: once per run, that the desktop takes no paste keys.
    QString notArrivedReason();
    // No text came of the recording, though speech may be in it: the recording goes to the rescue
    // folder with `reason`, and the error `message` takes the overlay.
    void failKeepingRecording(const QString &message, const QString &reason);
    void playSound(const QString &name, bool enabled);
    // Whether the run still owns the phase, the overlay and the recorder: no cancel and no new
    // dictation since its recording ended. A run that does not may still deliver or rescue its text.
    bool isCurrent(const std::shared_ptr<Run> &run) const;

    AppSettings &m_settings;
    WindowCoordinating &m_windows;
    UsageStatistics &m_statistics;
    DictationServices m_services;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<HotkeyManager> m_hotkeyManager;
    std::shared_ptr<StreamingTranscriber> m_streamingTranscriber;
    std::vector<Subscription> m_cancellables;
    // Each failed install begins a retry of its own; one that is no longer the latest ends.
    quint64 m_hotkeyRetry = 0;
    // A blocked hotkey is tried every 2 s for as long as it stays blocked (hours, on a desktop
    // without the portal): the log tells a reason once, and then a short line now and then.
    QString m_hotkeyBlockedReason;
    qint64 m_hotkeyBlockedSinceMs = 0;
    qint64 m_hotkeyBlockedNotedMs = 0;
    // The desktop answers a hotkey's start later: only the latest attempt's answer counts, and a
    // retry waits while one is open.
    quint64 m_hotkeyAttempt = 0;
    bool m_hotkeyStarting = false;
    RepeatingTimer m_elapsedTimer;
    std::optional<QString> m_rescueReason;
    // The fallback the overlay last told of: the same one is not told again until the model
    // has answered in between.
    QString m_toldFallback;
    // This run has said once that the desktop takes no paste keys; later rescues say what they
    // always say.
    bool m_toldNoPasteKeys = false;
    double m_lastRecordingDuration = 0;
    std::vector<QMetaObject::Connection> m_interruptionObservers;
    std::vector<QMetaObject::Connection> m_componentConnections;
    // The dictation the pipeline works for; a cancel or a new dictation replaces it.
    std::shared_ptr<Run> m_currentRun;
    // The text passes running on the pool (a stale run's and the current one's at most); they
    // read the corpus, so the destructor waits for them.
    std::vector<QFuture<DictationPasses::Outcome>> m_passesInFlight;
    Lifetime m_lifetime;
};
