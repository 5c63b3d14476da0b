#pragma once

#include "platform/core/NoteSink.h"
#include "platform/core/Problem.h"
#include "platform/linux/whisper/UtteranceCutter.h"
#include "platform/linux/whisper/WhisperModelFile.h"
#include "platform/services/SpeechAnalyzer.h"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class WhisperModelCache;
struct WhisperSession;

// The speech analyzer on whisper.cpp, on the device. A language is served when a whisper model
// for it is installed (WhisperModelCatalog). Each analyzer runs one worker thread
// (WhisperWorker) on decoding states of its own, made and freed on the model's thread; a cancelled
// one stops at whisper.cpp's next abort check, after the node of its graph under way, and drops
// its states, and the next dictation's are made once they are freed. The main thread never waits for a
// decode and reads no model file at a key press; a model is loaded once, on a background thread,
// and kept (WhisperModelCache).
class SpeechAnalyzerWhisper final : public SpeechAnalyzerService {
public:
    struct Settings {
        QStringList modelFolders = WhisperModelCatalog::defaultFolders();
        // 0: chosen for each dictation from the cores free then (WhisperThreads).
        int threads = 0;
        // The decoder stops after this many tokens per second of audio (plus a few): fluent
        // German needs about four, and a model caught in a repetition stops here.
        double maxTokensPerSecond = 10.0;
        // whisper's retries at higher temperatures when a decode looks unsure.
        bool temperatureFallback = true;
        // Candidates decoded side by side at each retry (whisper's default is 5).
        int fallbackCandidates = 2;
        std::chrono::milliseconds volatileInterval{1000};
        UtteranceCutter::Settings cutting;
    };

    SpeechAnalyzerWhisper() : SpeechAnalyzerWhisper(Settings{}) {}
    explicit SpeechAnalyzerWhisper(Settings settings, NoteSink note = {});
    ~SpeechAnalyzerWhisper() override;
    SpeechAnalyzerWhisper(const SpeechAnalyzerWhisper &) = delete;
    SpeechAnalyzerWhisper &operator=(const SpeechAnalyzerWhisper &) = delete;

    // Whether any whisper model file is installed.
    bool isAvailable() const override;
    // None when the locale's language ("de-DE" → "de") has a sound model; otherwise the German
    // reason (no model, a broken one, an English-only one, one whisper.cpp refused). Reads a file
    // not checked in its present form (the settings, the set-up window).
    Problem unavailableReason(const QString &localeIdentifier) const;
    bool isAvailable(const QString &localeIdentifier) const { return !unavailableReason(localeIdentifier); }
    // The same from what is known, reading no file: what a key press asks on the main thread. A
    // file not checked yet counts as serving; the dictation's worker checks it, and tries the next
    // one when it fails.
    Problem knownUnavailableReason(const QString &localeIdentifier) const;
    // In the background: checks the locale's model files (the log names each the check refuses)
    // and loads the best, so that the first dictation does not wait.
    void preload(const QString &localeIdentifier);

    // None when no model serves the locale; reads no file (knownUnavailableReason).
    std::shared_ptr<SpeechTranscriberModule> makeTranscriber(const QString &localeIdentifier, int reporting) override;
    // 16 kHz mono, what whisper reads.
    QCoro::Task<std::optional<AudioFormat>> bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule> module) override;
    std::shared_ptr<SpeechAnalyzer> makeAnalyzer(std::shared_ptr<SpeechTranscriberModule> module) override;

    // The final text's bound for the model of the dictation begun last: a fixed part and a part
    // per second of the speech still to decode (finalCostFor).
    std::chrono::milliseconds finishBound(std::chrono::milliseconds undecodedAudio) const override;

    // What a final decode may take here with a model of this size class ("base", "small",
    // "large-v3-turbo", … as WhisperSpeechModels names them; empty: not known, the largest),
    // from WhisperFinishBench on a machine whose every core was taken, with room to spare.
    struct FinalCost {
        std::chrono::milliseconds fixed;
        std::chrono::milliseconds perSecond;
    };
    static FinalCost finalCostFor(const QString &sizeClass);

    const WhisperModelCatalog &catalog() const { return m_catalog; }
    // "de-DE" → "de".
    static QString languageCode(const QString &localeIdentifier);

private:
    friend class WhisperAnalyzer;
    // The best model for a language that is checked through and that whisper.cpp has not refused.
    std::variant<WhisperModelFile, QString> modelFor(const QString &languageCode, WhisperModelCatalog::Reading reading) const;
    void startWorker(std::shared_ptr<WhisperSession> session);

    Settings m_settings;
    NoteSink m_note;
    WhisperModelCatalog m_catalog;
    std::shared_ptr<WhisperModelCache> m_models;
    std::mutex m_workersLock;
    std::vector<std::pair<std::shared_ptr<WhisperSession>, std::thread>> m_workers;
    std::future<void> m_preload;
    FinalCost m_finalCost = finalCostFor({});
};
