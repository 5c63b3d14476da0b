#include "app/DictationController.h"
#include "app/DictationControllerRun.h"

#include "app/AppSettings.h"
#include "app/DictationHistory.h"
#include "app/DictationRescue.h"
#include "app/UsageStatistics.h"
#include "app/WindowCoordinating.h"
#include "audio/AudioRecorder.h"
#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"
#include "platform/core/Clock.h"
#include "system/CorrectionWatcher.h"

// Where a run's text goes: delivered once it is at the cursor, or rescued when it cannot be; and
// the law texts inserted from the lookup.

using namespace std::chrono_literals;
using DictationControllerParts::describe;

namespace {

constexpr auto kOverlayHideDelay = 250ms;

} // namespace

QCoro::Task<std::variant<TextInserter::Outcome, QString>> DictationController::tryInsert(QString text)
{
    try {
        co_return co_await m_services.insertText(std::move(text));
    } catch (const std::exception &error) {
        co_return describe(error);
    }
}

QCoro::Task<> DictationController::deliver(std::shared_ptr<Run> run, QString text)
{
    // A stale run's recording was deleted by the cancel, or the recorder serves the next dictation.
    const bool current = isCurrent(run);
    lastInsertedText = text;
    m_statistics.record(text, run->recordingDuration);
    // The history copies the recording before a rescue below moves it away.
    if (m_settings.historyEnabled()) {
        m_services.history.record(text, run->context.appName, run->engineName,
                                  current && m_settings.historyKeepAudio() ? m_recorder->filePath() : std::nullopt);
    }
    if (run->endMayBeMissing && current) {
        // Inserted all the same, but not silently short: the recording is kept beside the text,
        // and the clipboard stays the user's, as the inserter put it back.
        m_services.rescue.keepInserted(text, m_recorder->detachRecording(),
                                       QStringLiteral("Das Ende des Diktats fehlt möglicherweise, die Aufnahme ist aufbewahrt"));
    }
    if (m_settings.learnFromCorrections())
        m_services.correctionWatcher.watch(text, run->context.appName);
    if (current)
        m_recorder->discardRecording();
    const double totalSeconds = double(m_services.clock.monotonicMs() - run->startMs) / 1000.0;
    // asprintf formats in the C locale: a full stop as decimal separator whatever the user's locale.
    DiagnosticsLog::note(LogCategory::timing,
                         QString::asprintf("Erkennung %.2fs · deterministisch %.3fs · gesamt %.2fs (", run->recognitionSeconds,
                                           run->deterministicSeconds, totalSeconds)
                             + run->engineName + QStringLiteral(") → ") + run->context.summary() + QStringLiteral(" [")
                             + run->style.reason + QStringLiteral("]"));
    playSound(QStringLiteral("done"), m_settings.playStopSound());
    if (!current)
        co_return;
    phase = DictationPhase::idle();
    const LifetimeToken alive = m_lifetime.token();
    co_await m_services.clock.sleep(kOverlayHideDelay);
    if (alive && phase().kind() == DictationPhase::Kind::idle)
        m_windows.hideOverlay();
}

QString DictationController::notArrivedReason()
{
    const Problem refusal = m_services.pasteKeysRefusal ? m_services.pasteKeysRefusal() : Problem::none();
    if (!refusal || m_toldNoPasteKeys)
        return QStringLiteral("Der Text kam im Zielfeld nicht an");
    m_toldNoPasteKeys = true;
    DiagnosticsLog::note(LogCategory::insert, QStringLiteral("Kein Tastendruck zum Einfügen möglich: ") + refusal.reason());
    return QStringLiteral("Dieser Desktop nimmt von Quillmar keinen Tastendruck zum Einfügen an; Strg+V im Zielfeld "
                          "fügt den Text ein");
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
    const std::variant<TextInserter::Outcome, QString> inserted = co_await tryInsert(text);
    if (!alive)
        co_return;
    if (const QString *error = std::get_if<QString>(&inserted)) {
        // The error message takes the phase: a recording must not go on behind it, unseen. A
        // dictation past its recording keeps its run and still delivers or rescues its text.
        if (phase().kind() == DictationPhase::Kind::recording)
            cancelDictation();
        fail(*error);
        co_return;
    }
    if (std::get<TextInserter::Outcome>(inserted) == TextInserter::Outcome::notInserted)
        m_services.rescue.rescue(text, std::nullopt, QStringLiteral("Der Gesetzestext kam im Zielfeld nicht an"));
    else
        lastInsertedText = text;
}
