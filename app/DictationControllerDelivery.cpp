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
#include "system/TextInserter.h"
#include "text/EnhancementCoordinator.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

// Where a run's text goes: inserted at the cursor, or rescued when it cannot be; and the law
// texts inserted from the lookup.

using DictationControllerParts::describe;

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
    DiagnosticsLog::note(LogCategory::timing,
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
