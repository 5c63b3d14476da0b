#include "speech/ClassicTranscriber.h"

#include "base/DiagnosticsLog.h"
#include "base/LogCategory.h"

namespace {

const QString kCategory = LogCategory::speech;

} // namespace

std::shared_ptr<ClassicTranscriber> ClassicTranscriber::create(SpeechRecognizerService &service,
                                                                       std::chrono::milliseconds finishTimeout)
{
    return std::shared_ptr<ClassicTranscriber>(new ClassicTranscriber(service, finishTimeout));
}

ClassicTranscriber::ClassicTranscriber(SpeechRecognizerService &service, std::chrono::milliseconds finishTimeout)
    : m_service(service), m_finishTimeout(finishTimeout)
{
}

void ClassicTranscriber::begin(const QLocale &locale, bool onDeviceOnly)
{
    if (m_service.authorizationStatus() != SpeechAuthorizationStatus::authorized)
        throw TranscriptionError::notAuthorized();
    const QString id = recognizerLocaleIdentifier(locale);
    // Which language a dictation asked for, also when no recognizer exists for it.
    DiagnosticsLog::note(kCategory, QStringLiteral("Erkenner für ") + id + QStringLiteral(" angefordert."));
    std::unique_ptr<SpeechRecognizer> recognizer = m_service.makeRecognizer(id);
    if (!recognizer) {
        // Without the way out the user cannot tell a missing model from a broken program.
        const QString advice = m_service.installAdvice(id);
        throw TranscriptionError::unavailable(QStringLiteral("Für ") + id + QStringLiteral(" ist kein Erkenner installiert.")
                                              + (advice.isEmpty() ? QString() : QLatin1Char(' ') + advice));
    }
    if (!recognizer->isAvailable())
        throw TranscriptionError::unavailable(QStringLiteral("Der Erkenner für ") + id
                                              + QStringLiteral(" ist gerade nicht bereit."));

    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    request->shouldReportPartialResults = true;
    request->taskHint = SpeechTaskHint::dictation;
    // Without on-device support the system decides where recognition runs.
    request->requiresOnDeviceRecognition = onDeviceOnly && recognizer->supportsOnDeviceRecognition();
    request->addsPunctuation = false;
    if (!m_contextualStrings.isEmpty()) {
        request->contextualStrings = m_contextualStrings;
        DiagnosticsLog::note(kCategory, QString::number(m_contextualStrings.size()) + QStringLiteral(" Fachbegriffe übergeben."));
    }

    m_recognizer = std::move(recognizer);
    {
        std::lock_guard lock(m_lock);
        m_request = request;
        m_latestTranscript.clear();
        m_outcome.reset();
        m_hasResumed = false;
        m_cut = false;
    }
    std::weak_ptr<ClassicTranscriber> weak = weak_from_this();
    m_task = m_recognizer->recognitionTask(request, [weak](const std::optional<SpeechRecognitionResult> &result,
                                                           const std::optional<SpeechRecognitionFailure> &failure) {
        if (auto self = weak.lock())
            self->handleResult(result, failure);
    });
}

void ClassicTranscriber::handleResult(const std::optional<SpeechRecognitionResult> &result,
                                          const std::optional<SpeechRecognitionFailure> &failure)
{
    if (result) {
        const QString text = result->formattedString;
        {
            std::lock_guard lock(m_lock);
            m_latestTranscript = text;
        }
        if (result->isFinal) {
            resume({text, std::nullopt});
        } else {
            std::weak_ptr<ClassicTranscriber> weak = weak_from_this();
            MainThread::post([weak, text] {
                auto self = weak.lock();
                if (self)
                    emit self->partialResult(text);
            });
        }
    }
    if (failure) {
        const QString latest = latestTranscript();
        // An error after some recognized text ends the run with that text, whose end is missing.
        if (latest.isEmpty())
            resume({{}, TranscriptionError::failed(failure->localizedDescription)});
        else
            resume({latest, std::nullopt}, true);
    }
}

void ClassicTranscriber::append(const AudioBuffer &buffer)
{
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    {
        std::lock_guard lock(m_lock);
        request = m_request;
    }
    if (request)
        request->append(buffer);
}

void ClassicTranscriber::resume(TranscriptContinuation::Outcome outcome, bool cut)
{
    std::shared_ptr<TranscriptContinuation> continuation;
    {
        std::lock_guard lock(m_lock);
        if (m_hasResumed)
            return;
        m_hasResumed = true;
        m_cut = cut;
        continuation = std::exchange(m_continuation, {});
        // Without a waiting finish() the outcome waits for it: an error while the key is still
        // held is still the error when the key is let go.
        if (!continuation)
            m_outcome = outcome;
    }
    if (continuation)
        continuation->fulfil(std::move(outcome));
}

QString ClassicTranscriber::latestTranscript() const
{
    std::lock_guard lock(m_lock);
    return m_latestTranscript;
}

QCoro::Task<QString> ClassicTranscriber::finish()
{
    // The caller may drop its reference (a cancel from the menu) while we wait.
    auto self = shared_from_this();
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    {
        std::lock_guard lock(m_lock);
        request = m_request;
    }
    if (!request)
        throw TranscriptionError::failed(QStringLiteral("Keine laufende Erkennung."));

    auto continuation = std::make_shared<TranscriptContinuation>();
    std::optional<TranscriptContinuation::Outcome> ended;
    {
        std::lock_guard lock(m_lock);
        if (m_hasResumed)
            ended = std::exchange(m_outcome, std::nullopt).value_or(TranscriptContinuation::Outcome{m_latestTranscript, {}});
        else
            m_continuation = continuation;
    }
    if (ended) {
        continuation->fulfil(std::move(*ended));
    } else {
        request->endAudio();
        std::weak_ptr<ClassicTranscriber> weak = weak_from_this();
        m_timeout.start(m_finishTimeout, [weak] {
            if (auto self = weak.lock())
                self->resume({self->latestTranscript(), std::nullopt}, true);
        });
    }

    TranscriptContinuation::Outcome outcome = co_await *continuation;
    if (outcome.error)
        throw *outcome.error;
    dropRun();
    co_return outcome.text.trimmed();
}

bool ClassicTranscriber::finishWasCut() const
{
    std::lock_guard lock(m_lock);
    return m_cut;
}

void ClassicTranscriber::cancel()
{
    if (m_task)
        m_task->cancel();
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
    {
        std::lock_guard lock(m_lock);
        request = m_request;
    }
    if (request)
        request->endAudio();
    resume({QString(), std::nullopt});
    dropRun();
}

void ClassicTranscriber::dropRun()
{
    m_task.reset();
    {
        std::lock_guard lock(m_lock);
        m_request.reset();
    }
    m_recognizer.reset();
}
