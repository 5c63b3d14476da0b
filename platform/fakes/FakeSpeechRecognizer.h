#pragma once

#include "platform/services/SpeechRecognizer.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <vector>

// The test's hold on one recognition task of the fake service: the test plays the framework and
// delivers results and failures, on the main thread, whenever it likes.
class FakeSpeechTaskControl {
public:
    FakeSpeechTaskControl(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechRecognitionHandler handler)
        : m_request(std::move(request)), m_handler(std::move(handler))
    {
    }

    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request() const { return m_request; }
    // Calls the task's result handler at once, unless the task object is gone.
    void deliverResult(const QString &text, bool isFinal);
    void deliverFailure(const QString &description);
    bool isCancelled() const { return m_cancelled; }
    // False once the transcriber dropped the task.
    bool isAlive() const { return !m_dropped; }

    // Called by the fake task object.
    void markCancelled() { m_cancelled = true; }
    void markDropped() { m_dropped = true; }

private:
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> m_request;
    SpeechRecognitionHandler m_handler;
    bool m_cancelled = false;
    bool m_dropped = false;
};

// Scripted speech-recognition service: which locales have a recognizer, whether it is ready and
// supports on-device recognition, the authorization; records a readable transcript of calls.
class FakeSpeechRecognizerService final : public SpeechRecognizerService {
public:
    struct Installed {
        bool available = true;
        bool supportsOnDevice = true;
    };

    void setAuthorizationStatus(SpeechAuthorizationStatus status) { m_status = status; }
    void install(const QString &localeIdentifier) { install(localeIdentifier, Installed{}); }
    void install(const QString &localeIdentifier, Installed recognizer) { m_installed.insert(localeIdentifier, recognizer); }

    SpeechAuthorizationStatus authorizationStatus() const override { return m_status; }
    std::unique_ptr<SpeechRecognizer> makeRecognizer(const QString &localeIdentifier) override;
    bool hasRecognizer(const QString &localeIdentifier) const override { return m_installed.contains(localeIdentifier); }
    bool hasAnyRecognizer() const override { return !m_installed.isEmpty(); }
    void setInstallAdvice(const QString &advice) { m_advice = advice; }
    QString installAdvice(const QString &) const override { return m_advice; }

    // Every started task, oldest first.
    const std::vector<std::shared_ptr<FakeSpeechTaskControl>> &tasks() const { return m_tasks; }
    std::shared_ptr<FakeSpeechTaskControl> lastTask() const { return m_tasks.empty() ? nullptr : m_tasks.back(); }

    // "makeRecognizer(de-DE)", "recognitionTask(de-DE, partial=on, hint=dictation, onDevice=required,
    // punctuation=off, hints=2)", "cancel", "dropTask".
    const QStringList &transcript() const { return m_transcript; }

private:
    friend class FakeSpeechRecognizerImpl;
    SpeechAuthorizationStatus m_status = SpeechAuthorizationStatus::authorized;
    QMap<QString, Installed> m_installed;
    std::vector<std::shared_ptr<FakeSpeechTaskControl>> m_tasks;
    QStringList m_transcript;
    QString m_advice;
};
