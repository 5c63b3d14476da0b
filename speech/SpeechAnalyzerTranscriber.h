#pragma once

#include "platform/core/AudioBufferCopy.h"
#include "platform/core/AudioConverter.h"
#include "platform/core/MainThread.h"
#include "platform/services/SpeechAnalyzer.h"
#include "speech/StreamingTranscriber.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The newer engine: a speech analyzer with one transcription module. The analyzer's set-up is
// asynchronous while the recorder delivers audio at once, so audio that arrives before the set-up
// is done is kept and handed over first; every buffer is converted into the analyzer's format.
// A failure of the analyzer (its set-up, its results, its last decode) is kept until finish(): the
// text so far, marked as cut, or the failure itself when there is no text. finish() is bounded
// like the classic engine's: what is not recognized by then is left out, the analyzer's work
// abandoned.
class SpeechAnalyzerTranscriber final : public StreamingTranscriber,
                                        public std::enable_shared_from_this<SpeechAnalyzerTranscriber> {
public:
    // finishBound: how long finish() waits for the analyzer's last results before it settles for
    // the text so far; without one the service names it from the audio still to decode.
    static std::shared_ptr<SpeechAnalyzerTranscriber>
    create(SpeechAnalyzerService &service, std::optional<std::chrono::milliseconds> finishBound = std::nullopt);
    ~SpeechAnalyzerTranscriber() override;

    void setContextualStrings(QStringList strings) override;
    QStringList contextualStrings() const override;

    // Never throws; onDeviceOnly has no effect on this engine.
    void begin(const QLocale &locale, bool onDeviceOnly) override;
    void append(const AudioBuffer &buffer) override;
    // An empty text when nothing was recognized; throws TranscriptionError when the analyzer
    // failed before any text.
    QCoro::Task<QString> finish() override;
    void cancel() override;
    bool finishWasCut() const override;

private:
    SpeechAnalyzerTranscriber(SpeechAnalyzerService &service, std::optional<std::chrono::milliseconds> finishBound);

    static QCoro::Task<QString> collect(std::weak_ptr<SpeechAnalyzerTranscriber> weak,
                                        std::shared_ptr<SpeechTranscriberModule> module);
    static QCoro::Task<> setUp(std::weak_ptr<SpeechAnalyzerTranscriber> weak, SpeechAnalyzerService *service,
                               std::shared_ptr<SpeechTranscriberModule> module, AnalysisContext context,
                               std::shared_ptr<AnalyzerInputStream> input);
    static QCoro::Task<> cancelAnalyzer(std::shared_ptr<SpeechAnalyzer> analyzer);
    // Converts one buffer and writes it into the input stream.
    void forward(const AudioBuffer &buffer);
    // The bound of this finish(): the override, or the service's for the audio since the last final.
    std::chrono::milliseconds finishBound() const;
    // The bound ran out: the results end with what has come, the analyzer abandons its work.
    void cut();
    // Keeps the first failure of this dictation for finish(); any thread.
    void noteFailure(const QString &description);
    void cleanUp();

    SpeechAnalyzerService &m_service;
    const std::optional<std::chrono::milliseconds> m_finishBound;
    DelayedTask m_bound;

    // Set and cleared on the main thread, outside the lock.
    std::optional<QCoro::Task<QString>> m_collector;
    std::optional<QCoro::Task<>> m_setup;

    // Serializes conversion and writing of one buffer at a time: the converter keeps state, and
    // buffers must enter the stream in the order they were appended.
    std::mutex m_forwardLock;

    // Guards everything below.
    mutable std::mutex m_lock;
    QStringList m_contextualStrings;
    std::shared_ptr<SpeechAnalyzer> m_analyzer;
    bool m_analyzerStarted = false;
    std::shared_ptr<SpeechTranscriberModule> m_transcriber;
    std::shared_ptr<AnalyzerInputStream> m_continuation;
    std::shared_ptr<AudioConverter> m_converter;
    std::optional<AudioFormat> m_targetFormat;
    // True while the set-up hands the backlog over: audio that arrives meanwhile still queues in
    // m_pending, so it cannot overtake the backlog.
    bool m_handingOver = false;
    std::vector<AudioBufferCopy> m_pending;
    bool m_finished = false;
    QString m_finalizedText;
    QString m_volatileText;
    // Seconds of audio appended since the last final result arrived (since begin() before one).
    double m_audioSinceFinal = 0;
    std::optional<QString> m_failure;
    bool m_cancelled = false;
    bool m_cut = false;
};
