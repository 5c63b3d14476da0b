#include "app/DictationController.h"
#include "app/DictationControllerRun.h"

#include "app/AppSettings.h"
#include "app/DictationRescue.h"
#include "app/WindowCoordinating.h"
#include "audio/AudioRecorder.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "speech/StreamingTranscriber.h"
#include "text/EnhancementCoordinator.h"
#include "text/InsertableText.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

// The pipeline of one run, in its steps: recognise, the passes, the polish, the insertion, the
// delivery. Every step that ends the run says how (the README's table of outcomes follows them).

using DictationControllerParts::describe;

namespace {

const QString kTooSlowMessage = QStringLiteral("Die Erkennung hat zu lange gebraucht");
const QString kTooSlowReason = QStringLiteral("Die Erkennung hat zu lange gebraucht – die Aufnahme ist aufbewahrt");

void write(const DictationPasses::LogLine &line)
{
    if (line.level == DictationPasses::LogLine::Level::trace)
        DiagnosticsLog::trace(line.category, line.message);
    else
        DiagnosticsLog::note(line.category, line.message);
}

double secondsSince(const Clock &clock, qint64 startMs)
{
    return double(clock.monotonicMs() - startMs) / 1000.0;
}

} // namespace

QCoro::Task<> DictationController::runPipeline(std::shared_ptr<Run> run)
{
    const LifetimeToken alive = m_lifetime.token();
    run->startMs = m_services.clock.monotonicMs();
    std::optional<QString> text = co_await recognise(run);
    if (alive && text)
        text = co_await applyPasses(run, *text);
    if (alive && text)
        text = co_await polish(run, *text);
    if (!alive || !text)
        co_return;
    if (!(co_await insert(run, *text)) || !alive)
        co_return;
    co_await deliver(run, *text);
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

QCoro::Task<std::optional<QString>> DictationController::recognise(std::shared_ptr<Run> run)
{
    const LifetimeToken alive = m_lifetime.token();
    QString text;
    try {
        text = co_await transcribe(run);
    } catch (const std::exception &error) {
        // A failed recognition says nothing about the speech: the recording is kept.
        if (alive && isCurrent(run))
            failKeepingRecording(describe(error), describe(error));
        co_return std::nullopt;
    }
    // A cancel stops the transcription: what a cancelled recognizer hands back is no dictation.
    if (!alive || run->cancelled)
        co_return std::nullopt;
    run->recognitionSeconds = secondsSince(m_services.clock, run->startMs);
    // A crafted model can make a recognizer write control and escape sequences.
    if (const QString heard = InsertableText::cleaned(text); heard.size() != text.size()) {
        DiagnosticsLog::note(LogCategory::pipeline, QStringLiteral("%1 Steuerzeichen aus dem erkannten Text entfernt.")
                                                        .arg(text.toUcs4().size() - heard.toUcs4().size()));
        text = heard.trimmed();
    }
    if (!text.isEmpty())
        co_return text;
    if (!isCurrent(run))
        co_return std::nullopt;
    if (run->endMayBeMissing) {
        // The bound ran out before the recognizer said anything: too slow, not silent.
        DiagnosticsLog::note(LogCategory::pipeline, QStringLiteral("Frist der Erkennung abgelaufen, noch kein Text."));
        failKeepingRecording(kTooSlowMessage, kTooSlowReason);
        co_return std::nullopt;
    }
    DiagnosticsLog::note(LogCategory::pipeline, QStringLiteral("Leeres Diktat – nichts erkannt."));
    m_recorder->discardRecording();
    notice(QStringLiteral("Nichts gehört"));
    co_return std::nullopt;
}

void DictationController::failKeepingRecording(const QString &message, const QString &reason)
{
    if (const std::optional<QString> audio = m_recorder->detachRecording())
        recordingRescued = m_services.rescue.rescueRecording(*audio, reason).audioFile.has_value();
    fail(message);
}

QCoro::Task<std::optional<QString>> DictationController::applyPasses(std::shared_ptr<Run> run, QString text)
{
    const LifetimeToken alive = m_lifetime.token();
    const EffectiveStyle style = run->style;
    const DictationPasses::Inputs inputs{
        .commandsEnabled = m_settings.dictationCommandsEnabled(),
        .cleanupMode = m_settings.cleanupMode(),
        .textBlocks = m_settings.textBlocks(),
        .now = m_services.clock.now(),
        .corpus = &m_services.corpus,
    };
    // Off the main thread: the clean-up and the law references of a long dictation take a while.
    const QFuture<DictationPasses::Outcome> running =
        QtConcurrent::run([text, style, inputs] { return DictationPasses::run(text, style, inputs); });
    std::erase_if(m_passesInFlight, [](const QFuture<DictationPasses::Outcome> &f) { return f.isFinished(); });
    m_passesInFlight.push_back(running);
    const DictationPasses::Outcome passes = co_await running;
    if (!alive)
        co_return std::nullopt;
    for (const DictationPasses::LogLine &line : passes.log)
        write(line);
    run->deterministicSeconds = secondsSince(m_services.clock, run->startMs) - run->recognitionSeconds;
    if (!passes.discarded)
        co_return passes.text;
    if (isCurrent(run)) {
        phase = DictationPhase::idle();
        m_windows.hideOverlay();
        m_recorder->discardRecording();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DictationController::polish(std::shared_ptr<Run> run, QString text)
{
    const CleanupMode mode = m_settings.cleanupMode();
    const EffectiveStyle &style = run->style;
    if (!usesModel(mode) || !style.polishEnabled) {
        run->engineName = mode == CleanupMode::none ? QStringLiteral("Roh") : QStringLiteral("Regelbasiert");
        if (usesModel(mode))
            DiagnosticsLog::trace(LogCategory::context, QStringLiteral("Feinschliff ausgelassen: ") + style.reason);
        lastEngineName = run->engineName;
        co_return text;
    }
    const LifetimeToken alive = m_lifetime.token();
    if (isCurrent(run))
        phase = DictationPhase::enhancing();
    EnhancementCoordinator coordinator(m_settings.enhancementSettings(), m_services.languageModel);
    const EnhancementOutcome outcome = co_await coordinator.run(text, style.style);
    if (!alive)
        co_return std::nullopt;
    run->engineName = outcome.engineName;
    lastEngineName = run->engineName;
    if (!outcome.fallbackReason) {
        m_toldFallback.clear();
    } else {
        DiagnosticsLog::note(LogCategory::cleanup, outcome.engineName + QStringLiteral(" statt ") + displayName(mode)
                                                        + QStringLiteral(": ") + *outcome.fallbackReason);
        m_windows.showEnhancementFailureNotice(*outcome.fallbackReason);
        if (outcome.engineName == EnhancementOutcome::rulesFallbackEngine() && *outcome.fallbackReason != m_toldFallback
            && isCurrent(run)) {
            m_toldFallback = *outcome.fallbackReason;
            polishFallbackLine = polishFallbackText;
        }
    }
    co_return DictationPasses::afterPolish(outcome.text, style, m_services.corpus);
}

QCoro::Task<std::optional<TextInserter::Outcome>> DictationController::insert(std::shared_ptr<Run> run, QString text)
{
    if (isCurrent(run))
        phase = DictationPhase::inserting();
    // A forced interruption (sleep, screen lock): the text is never pasted.
    if (run->rescueReason) {
        rescueAndFinish(run, text, *run->rescueReason);
        co_return std::nullopt;
    }
    const LifetimeToken alive = m_lifetime.token();
    const std::variant<TextInserter::Outcome, QString> inserted = co_await tryInsert(text);
    if (!alive)
        co_return std::nullopt;
    if (const QString *error = std::get_if<QString>(&inserted)) {
        if (!text.isEmpty()) {
            rescueAndFinish(run, text, *error);
        } else if (isCurrent(run)) {
            m_recorder->discardRecording();
            fail(*error);
        }
        co_return std::nullopt;
    }
    const TextInserter::Outcome outcome = std::get<TextInserter::Outcome>(inserted);
    switch (outcome) {
    case TextInserter::Outcome::notInserted:
        rescueAndFinish(run, text, notArrivedReason());
        co_return std::nullopt;
    case TextInserter::Outcome::unconfirmed:
        DiagnosticsLog::trace(LogCategory::insert, QStringLiteral("Einfügen nicht überprüfbar."));
        break;
    case TextInserter::Outcome::inserted:
        break;
    }
    co_return outcome;
}
