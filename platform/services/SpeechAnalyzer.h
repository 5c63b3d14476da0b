#pragma once

#include "platform/core/AudioBuffer.h"
#include "platform/core/Error.h"
#include "platform/services/AnalyzerInputStream.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// The newer speech-analysis service: an analyzer that reads an input stream of audio and feeds
// transcription modules, each delivering a sequence of volatile and final results. Everything
// here is used from the main thread, except the input stream.

// A failure of the analysis service, with the service's own description.
class SpeechAnalyzerFailure : public QuillmarError {
public:
    explicit SpeechAnalyzerFailure(QString description) : m_description(std::move(description)) {}
    QString errorDescription() const override { return m_description; }

private:
    QString m_description;
};

enum class SpeechTranscriberReporting { volatileResults = 0x1, fastResults = 0x2 };

struct SpeechTranscriberResult {
    QString text;
    bool isFinal = false;
};

// A transcription module for one locale.
class SpeechTranscriberModule {
public:
    virtual ~SpeechTranscriberModule() = default;
    virtual QString localeIdentifier() const = 0;
    // The next result in order; none when the results have ended. Throws SpeechAnalyzerFailure
    // when the results fail.
    virtual QCoro::Task<std::optional<SpeechTranscriberResult>> nextResult() = 0;
    // The reader stops listening: a waiting and every later nextResult() gives none.
    virtual void stopResults() = 0;
};

struct AnalysisContext {
    // Recognition hints by tag ("general").
    QMap<QString, QStringList> contextualStrings;
};

class SpeechAnalyzer {
public:
    virtual ~SpeechAnalyzer() = default;
    // Each may throw SpeechAnalyzerFailure.
    virtual QCoro::Task<> setContext(AnalysisContext context) = 0;
    virtual QCoro::Task<> start(std::shared_ptr<AnalyzerInputStream> input) = 0;
    // Finishes the results through the end of the input.
    virtual QCoro::Task<> finalizeAndFinishThroughEndOfInput() = 0;
    virtual QCoro::Task<> cancelAndFinishNow() = 0;
};

class SpeechAnalyzerService {
public:
    virtual ~SpeechAnalyzerService() = default;
    // False where the platform has no analyzer; the classic engine is used then.
    virtual bool isAvailable() const = 0;
    // None when this service cannot transcribe at all.
    virtual std::shared_ptr<SpeechTranscriberModule> makeTranscriber(const QString &localeIdentifier, int reporting) = 0;
    virtual QCoro::Task<std::optional<AudioFormat>> bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule> module) = 0;
    virtual std::shared_ptr<SpeechAnalyzer> makeAnalyzer(std::shared_ptr<SpeechTranscriberModule> module) = 0;

    // How long the end of a dictation may wait for the last results, given the audio that came
    // after the last final result (what may still be to decode). A backend whose decoding time
    // grows with the audio answers a fixed floor plus a multiple of it; this default is one bound
    // for every length.
    virtual std::chrono::milliseconds finishBound(std::chrono::milliseconds undecodedAudio) const
    {
        (void)undecodedAudio;
        return kDefaultFinishBound;
    }

    static constexpr std::chrono::milliseconds kDefaultFinishBound{12000};
};
