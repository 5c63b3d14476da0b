#pragma once

#include "platform/services/SpeechRecognizer.h"

class SpeechAnalyzerWhisper;

// The classic recognizer's service as the rest of the program asks it, with the whisper models
// counted: "is there a recognizer for this language" (and so the speech permission) is answered
// for both engines at once, and the advice for a language without a recognizer names the way out
// through either engine — whisper first, since it is the one that dictates German well.
// Recognizers themselves come from PocketSphinx alone.
class SpeechRecognizersLinux final : public SpeechRecognizerService {
public:
    SpeechRecognizersLinux(SpeechRecognizerService &classic, const SpeechAnalyzerWhisper &whisper);

    SpeechAuthorizationStatus authorizationStatus() const override;
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &localeIdentifier) override;
    bool hasRecognizer(const QString &localeIdentifier) const override;
    bool hasAnyRecognizer() const override;
    QString installAdvice(const QString &localeIdentifier) const override;

private:
    SpeechRecognizerService &m_classic;
    const SpeechAnalyzerWhisper &m_whisper;
};
