#pragma once

#include "platform/core/NoteSink.h"
#include "platform/core/Problem.h"
#include "platform/linux/whisper/UtteranceCutter.h"
#include "platform/linux/whisper/WhisperModelFile.h"
#include "platform/services/SpeechAnalyzer.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class WhisperModelCache;
struct WhisperSession;

// The speech analyzer on whisper.cpp, on the device. A language is served when a whisper model
// for it is installed (WhisperModelCatalog). Each analyzer runs one worker thread
// (WhisperWorker) on a decoding state of its own, so a dictation abandoned in mid-decode never
// holds up the next; a cancelled one stops at whisper.cpp's next abort check. The main thread
// never waits for a decode; a model is loaded once, on a background thread, and kept
// (WhisperModelCache).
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
    // reason (no model, a broken one, an English-only one, one whisper.cpp refused).
    Problem unavailableReason(const QString &localeIdentifier) const;
    bool isAvailable(const QString &localeIdentifier) const { return !unavailableReason(localeIdentifier); }
    // Starts loading the locale's model in the background, so the first dictation does not wait.
    void preload(const QString &localeIdentifier);

    // None when no sound model serves the locale.
    std::shared_ptr<SpeechTranscriberModule> makeTranscriber(const QString &localeIdentifier, int reporting) override;
    // 16 kHz mono, what whisper reads.
    QCoro::Task<std::optional<AudioFormat>> bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule> module) override;
    std::shared_ptr<SpeechAnalyzer> makeAnalyzer(std::shared_ptr<SpeechTranscriberModule> module) override;

    const WhisperModelCatalog &catalog() const { return m_catalog; }
    // "de-DE" → "de".
    static QString languageCode(const QString &localeIdentifier);

private:
    friend class WhisperAnalyzer;
    // The best model for a language that is checked through and that whisper.cpp has not refused.
    std::variant<WhisperModelFile, QString> modelFor(const QString &languageCode) const;
    void startWorker(std::shared_ptr<WhisperSession> session);

    Settings m_settings;
    NoteSink m_note;
    WhisperModelCatalog m_catalog;
    std::shared_ptr<WhisperModelCache> m_models;
    std::mutex m_workersLock;
    std::vector<std::pair<std::shared_ptr<WhisperSession>, std::thread>> m_workers;
};
