#include "platform/fakes/FakeSpeechRecognizer.h"

void FakeSpeechTaskControl::deliverResult(const QString &text, bool isFinal)
{
    if (!m_dropped && m_handler)
        m_handler(SpeechRecognitionResult{text, isFinal}, std::nullopt);
}

void FakeSpeechTaskControl::deliverFailure(const QString &description)
{
    if (!m_dropped && m_handler)
        m_handler(std::nullopt, SpeechRecognitionFailure{description});
}

namespace {

QString hintName(SpeechTaskHint hint)
{
    switch (hint) {
    case SpeechTaskHint::unspecified:
        return QStringLiteral("unspecified");
    case SpeechTaskHint::dictation:
        return QStringLiteral("dictation");
    case SpeechTaskHint::search:
        return QStringLiteral("search");
    case SpeechTaskHint::confirmation:
        return QStringLiteral("confirmation");
    }
    return {};
}

class FakeTask final : public SpeechRecognitionTask {
public:
    FakeTask(std::shared_ptr<FakeSpeechTaskControl> control, QStringList *transcript)
        : m_control(std::move(control)), m_transcript(transcript)
    {
    }
    ~FakeTask() override;
    void cancel() override;

    std::shared_ptr<FakeSpeechTaskControl> m_control;
    QStringList *m_transcript;
};

} // namespace

// Friend of the control and the service, so it lives outside the anonymous namespace.
class FakeSpeechRecognizerImpl final : public SpeechRecognizer {
public:
    FakeSpeechRecognizerImpl(FakeSpeechRecognizerService &service, QString id, FakeSpeechRecognizerService::Installed installed)
        : m_service(service), m_id(std::move(id)), m_installed(installed)
    {
    }

    QString localeIdentifier() const override { return m_id; }
    bool isAvailable() const override { return m_installed.available; }
    bool supportsOnDeviceRecognition() const override { return m_installed.supportsOnDevice; }

    std::unique_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                           SpeechRecognitionHandler handler) override
    {
        m_service.m_transcript << QStringLiteral("recognitionTask(%1, partial=%2, hint=%3, onDevice=%4, punctuation=%5, hints=%6)")
                                      .arg(m_id, request->shouldReportPartialResults ? QStringLiteral("on") : QStringLiteral("off"),
                                           hintName(request->taskHint),
                                           request->requiresOnDeviceRecognition ? QStringLiteral("required") : QStringLiteral("system"),
                                           request->addsPunctuation ? QStringLiteral("on") : QStringLiteral("off"))
                                      .arg(request->contextualStrings.size());
        auto control = std::make_shared<FakeSpeechTaskControl>(std::move(request), std::move(handler));
        m_service.m_tasks.push_back(control);
        return std::make_unique<FakeTask>(control, &m_service.m_transcript);
    }

private:
    FakeSpeechRecognizerService &m_service;
    QString m_id;
    FakeSpeechRecognizerService::Installed m_installed;
};

namespace {

FakeTask::~FakeTask()
{
    m_control->markDropped();
    *m_transcript << QStringLiteral("dropTask");
}

void FakeTask::cancel()
{
    m_control->markCancelled();
    *m_transcript << QStringLiteral("cancel");
}

} // namespace

std::unique_ptr<SpeechRecognizer> FakeSpeechRecognizerService::makeRecognizer(const QString &localeIdentifier)
{
    m_transcript << QStringLiteral("makeRecognizer(%1)").arg(localeIdentifier);
    const auto it = m_installed.constFind(localeIdentifier);
    if (it == m_installed.constEnd())
        return {};
    return std::make_unique<FakeSpeechRecognizerImpl>(*this, localeIdentifier, *it);
}
