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

// The pipeline of one run: its final text, the passes, the clean-up by the enhancer, then delivery.

using namespace std::chrono_literals;
using DictationControllerParts::describe;

namespace {

constexpr auto kOverlayHideDelay = 250ms;

void write(const DictationPasses::LogLine &line)
{
    if (line.level == DictationPasses::LogLine::Level::trace)
        DiagnosticsLog::trace(line.category, line.message);
    else
        DiagnosticsLog::note(line.category, line.message);
}

} // namespace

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
        DiagnosticsLog::note(LogCategory::pipeline, QStringLiteral("Leeres Diktat – nichts erkannt."));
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
            DiagnosticsLog::note(LogCategory::cleanup, outcome.engineName + QStringLiteral(" statt ")
                                     + displayName(m_settings.cleanupMode()) + QStringLiteral(": ") + *outcome.fallbackReason);
            m_windows.showEnhancementFailureNotice(*outcome.fallbackReason);
            if (outcome.engineName == EnhancementOutcome::rulesFallbackEngine() && *outcome.fallbackReason != m_toldFallback
                && isCurrent(run)) {
                m_toldFallback = *outcome.fallbackReason;
                polishFallbackLine = polishFallbackText;
            }
        } else {
            m_toldFallback.clear();
        }
    } else {
        run->engineName = mode == CleanupMode::none ? QStringLiteral("Roh") : QStringLiteral("Regelbasiert");
        if (usesModel(mode) && !style.polishEnabled)
            DiagnosticsLog::trace(LogCategory::context, QStringLiteral("Feinschliff ausgelassen: ") + style.reason);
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
        DiagnosticsLog::trace(LogCategory::insert, QStringLiteral("Einfügen nicht überprüfbar."));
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
