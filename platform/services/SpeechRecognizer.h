#pragma once

#include "platform/services/SpeechAudioBufferRecognitionRequest.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

enum class SpeechAuthorizationStatus { notDetermined, denied, restricted, authorized };

struct SpeechRecognitionResult {
    // The best transcription of everything heard so far, as display text.
    QString formattedString;
    bool isFinal = false;
};

struct SpeechRecognitionFailure {
    QString localizedDescription;
};

// A running recognition. Dropping it stops its work; it then delivers nothing more.
class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    virtual void cancel() = 0;
};

// Called on the main thread with a result, or a failure, or both; the last call carries either a
// final result or a failure.
using SpeechRecognitionHandler =
    std::function<void(const std::optional<SpeechRecognitionResult> &, const std::optional<SpeechRecognitionFailure> &)>;

// The recognizer of one locale.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual QString localeIdentifier() const = 0;
    // Whether it can recognize right now.
    virtual bool isAvailable() const = 0;
    virtual bool supportsOnDeviceRecognition() const = 0;
    // Starts recognizing the request's audio; results reach the handler on the main thread.
    virtual std::unique_ptr<SpeechRecognitionTask>
    recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechRecognitionHandler handler) = 0;
};

// The speech-recognition service of the platform (the classic engine's framework).
class SpeechRecognizerService {
public:
    virtual ~SpeechRecognizerService() = default;
    virtual SpeechAuthorizationStatus authorizationStatus() const = 0;
    // The recognizer for a locale identifier such as "de-DE", or none when no recognizer for that
    // language is installed.
    virtual std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &localeIdentifier) = 0;
    // Whether makeRecognizer would give one for the locale: the single answer to "can this language
    // be recognized", for the permission, the dictation and the onboarding alike.
    virtual bool hasRecognizer(const QString &localeIdentifier) const = 0;
    // Whether any language at all can be recognized.
    virtual bool hasAnyRecognizer() const = 0;
    // One sentence that tells the user how to install a recognizer for the locale; empty when the
    // platform has nothing to say.
    virtual QString installAdvice(const QString &localeIdentifier) const = 0;
};
