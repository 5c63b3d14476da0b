#pragma once

#include "platform/services/SpeechAnalyzer.h"

// No speech analyzer exists on Linux: the service reports itself unavailable and makes nothing,
// so the dictation controller uses the classic engine, as on a system without the analyzer.
class SpeechAnalyzerUnavailable final : public SpeechAnalyzerService {
public:
    bool isAvailable() const override { return false; }
    std::shared_ptr<SpeechTranscriberModule> makeTranscriber(const QString &, int) override { return {}; }
    QCoro::Task<std::optional<AudioFormat>> bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule>) override;
    std::shared_ptr<SpeechAnalyzer> makeAnalyzer(std::shared_ptr<SpeechTranscriberModule>) override { return {}; }
};
