#pragma once

#include "platform/core/MainThread.h"
#include "platform/services/SpeechRecognizer.h"
#include "speech/StreamingTranscriber.h"
#include "speech/TranscriptContinuation.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

// The classic engine: the platform's speech recognizer with a live audio request. Every run ends
// exactly once — by the final result, a recognition error, the bound on finish() or cancel() —
// and whichever comes first decides what finish() returns, also when it came before finish().
class ClassicTranscriber final : public StreamingTranscriber,
                                     public std::enable_shared_from_this<ClassicTranscriber> {
public:
    static constexpr std::chrono::milliseconds defaultFinishTimeout = defaultFinishBound;

    // finishTimeout: how long finish() waits for the final result before it settles for the latest
    // partial text.
    static std::shared_ptr<ClassicTranscriber>
    create(SpeechRecognizerService &service, std::chrono::milliseconds finishTimeout = defaultFinishTimeout);

    void setContextualStrings(QStringList strings) override { m_contextualStrings = std::move(strings); }
    QStringList contextualStrings() const override { return m_contextualStrings; }

    void begin(const QLocale &locale, bool onDeviceOnly) override;
    void append(const AudioBuffer &buffer) override;
    QCoro::Task<QString> finish() override;
    void cancel() override;
    bool finishWasCut() const override;

private:
    ClassicTranscriber(SpeechRecognizerService &service, std::chrono::milliseconds finishTimeout);

    void handleResult(const std::optional<SpeechRecognitionResult> &result,
                      const std::optional<SpeechRecognitionFailure> &failure);
    // Delivers the run's outcome once, or keeps it for finish(); a later call does nothing. `cut`:
    // the text's end may be missing (the bound ran out, or an error came after some text).
    void resume(TranscriptContinuation::Outcome outcome, bool cut = false);
    QString latestTranscript() const;
    void dropRun();

    SpeechRecognizerService &m_service;
    const std::chrono::milliseconds m_finishTimeout;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<SpeechRecognitionTask> m_task;
    DelayedTask m_timeout;

    // Guards everything below. append() reads m_request on the capture thread while begin(),
    // finish() and cancel() replace it on the main thread.
    mutable std::mutex m_lock;
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> m_request;
    QString m_latestTranscript;
    std::shared_ptr<TranscriptContinuation> m_continuation;
    // The outcome of a run that ended before finish() asked for it.
    std::optional<TranscriptContinuation::Outcome> m_outcome;
    bool m_hasResumed = false;
    bool m_cut = false;

    QStringList m_contextualStrings;
};
