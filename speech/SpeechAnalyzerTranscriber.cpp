#include "speech/SpeechAnalyzerTranscriber.h"

#include <cmath>

namespace {

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

// Partial texts keep a line break at their ends; only other white space goes.
QString trimmedKeepingLineBreaks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace() && !isLineBreak(text.at(start)))
        ++start;
    while (end > start && text.at(end - 1).isSpace() && !isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

std::shared_ptr<SpeechAnalyzerTranscriber>
SpeechAnalyzerTranscriber::create(SpeechAnalyzerService &service, std::optional<std::chrono::milliseconds> finishBound)
{
    return std::shared_ptr<SpeechAnalyzerTranscriber>(new SpeechAnalyzerTranscriber(service, finishBound));
}

SpeechAnalyzerTranscriber::SpeechAnalyzerTranscriber(SpeechAnalyzerService &service,
                                                     std::optional<std::chrono::milliseconds> finishBound)
    : m_service(service), m_finishBound(finishBound)
{
}

SpeechAnalyzerTranscriber::~SpeechAnalyzerTranscriber()
{
    // A collector still listening would wait for results nobody reads.
    if (m_transcriber)
        m_transcriber->stopResults();
}

void SpeechAnalyzerTranscriber::setContextualStrings(QStringList strings)
{
    std::lock_guard lock(m_lock);
    m_contextualStrings = std::move(strings);
}

QStringList SpeechAnalyzerTranscriber::contextualStrings() const
{
    std::lock_guard lock(m_lock);
    return m_contextualStrings;
}

void SpeechAnalyzerTranscriber::begin(const QLocale &locale, bool /*onDeviceOnly*/)
{
    auto module = m_service.makeTranscriber(recognizerLocaleIdentifier(locale),
                                            int(SpeechTranscriberReporting::volatileResults)
                                                | int(SpeechTranscriberReporting::fastResults));
    if (!module)
        return;
    AnalysisContext context;
    const QStringList hints = contextualStrings();
    if (!hints.isEmpty())
        context.contextualStrings.insert(QStringLiteral("general"), hints);
    auto input = std::make_shared<AnalyzerInputStream>();
    {
        std::lock_guard lock(m_lock);
        m_transcriber = module;
        m_continuation = input;
        m_finalizedText.clear();
        m_volatileText.clear();
        m_audioSinceFinal = 0;
        m_failure.reset();
        m_cancelled = false;
        m_finished = false;
        m_cut = false;
    }
    m_collector.emplace(collect(weak_from_this(), module));
    m_setup.emplace(setUp(weak_from_this(), &m_service, module, std::move(context), std::move(input)));
}

QCoro::Task<QString> SpeechAnalyzerTranscriber::collect(std::weak_ptr<SpeechAnalyzerTranscriber> weak,
                                                        std::shared_ptr<SpeechTranscriberModule> module)
{
    if (weak.expired())
        co_return QString();
    for (;;) {
        std::optional<SpeechTranscriberResult> result;
        try {
            result = co_await module->nextResult();
        } catch (const SpeechAnalyzerFailure &failure) {
            // The text so far stays; finish() tells of the failure.
            if (auto self = weak.lock())
                self->noteFailure(failure.errorDescription());
            break;
        }
        if (!result)
            break;
        auto self = weak.lock();
        if (!self)
            co_return QString();
        QString text;
        {
            std::lock_guard lock(self->m_lock);
            if (result->isFinal) {
                self->m_finalizedText += result->text;
                self->m_volatileText.clear();
                self->m_audioSinceFinal = 0;
            } else {
                self->m_volatileText = result->text;
            }
            text = self->m_finalizedText + self->m_volatileText;
        }
        text = trimmedKeepingLineBreaks(text);
        if (!text.isEmpty())
            emit self->partialResult(text);
    }
    auto self = weak.lock();
    if (!self)
        co_return QString();
    std::lock_guard lock(self->m_lock);
    co_return (self->m_finalizedText + self->m_volatileText).trimmed();
}

QCoro::Task<> SpeechAnalyzerTranscriber::setUp(std::weak_ptr<SpeechAnalyzerTranscriber> weak, SpeechAnalyzerService *service,
                                               std::shared_ptr<SpeechTranscriberModule> module, AnalysisContext context,
                                               std::shared_ptr<AnalyzerInputStream> input)
{
    if (weak.expired())
        co_return;
    const std::optional<AudioFormat> format = co_await service->bestAvailableAudioFormat(module);
    auto analyzer = service->makeAnalyzer(module);
    if (!analyzer) {
        if (auto self = weak.lock())
            self->noteFailure(QStringLiteral("Die Erkennung ließ sich nicht einrichten."));
        co_return;
    }
    try {
        co_await analyzer->setContext(std::move(context));
    } catch (const SpeechAnalyzerFailure &failure) {
        // No analyzer reads the input; the audio keeps collecting until finish() or cancel().
        if (auto self = weak.lock())
            self->noteFailure(failure.errorDescription());
        co_return;
    }

    auto self = weak.lock();
    if (!self)
        co_return;
    // Every buffer would be dropped: nothing can be recognized.
    if (!format)
        self->noteFailure(QStringLiteral("Die Erkennung nimmt kein Tonformat an, das sich liefern lässt."));
    std::vector<AudioBufferCopy> backlog;
    {
        std::lock_guard lock(self->m_lock);
        // cancel() came first.
        if (!self->m_continuation)
            co_return;
        self->m_analyzer = analyzer;
        self->m_targetFormat = format;
        self->m_handingOver = true;
        backlog = std::exchange(self->m_pending, {});
    }
    try {
        co_await analyzer->start(input);
    } catch (const SpeechAnalyzerFailure &failure) {
        self->noteFailure(failure.errorDescription());
        std::lock_guard lock(self->m_lock);
        self->m_handingOver = false;
        co_return;
    }
    {
        std::lock_guard lock(self->m_lock);
        self->m_analyzerStarted = true;
    }
    // Hand the backlog over, then whatever arrived while we did, until nothing is left; only then
    // may append() forward directly.
    for (;;) {
        for (const AudioBufferCopy &buffer : backlog)
            self->forward(buffer.view());
        std::lock_guard lock(self->m_lock);
        backlog = std::exchange(self->m_pending, {});
        if (backlog.empty()) {
            self->m_handingOver = false;
            break;
        }
    }
}

void SpeechAnalyzerTranscriber::append(const AudioBuffer &buffer)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_finished)
            m_audioSinceFinal += buffer.duration();
        if (!m_targetFormat || m_handingOver) {
            // Only float audio can be kept; anything else is dropped.
            if (buffer.hasFloatData())
                m_pending.emplace_back(buffer);
            return;
        }
    }
    forward(buffer);
}

void SpeechAnalyzerTranscriber::forward(const AudioBuffer &buffer)
{
    std::lock_guard serial(m_forwardLock);
    std::shared_ptr<AudioConverter> converter;
    std::shared_ptr<AnalyzerInputStream> input;
    AudioFormat target;
    {
        std::lock_guard lock(m_lock);
        if (!m_targetFormat || !m_continuation || m_finished)
            return;
        target = *m_targetFormat;
        input = m_continuation;
        if (!m_converter || m_converter->inputFormat() != buffer.format()) {
            // Another microphone: a converter for its format.
            auto made = std::make_shared<AudioConverter>(buffer.format(), target);
            m_converter = made->isValid() ? made : nullptr;
        }
        converter = m_converter;
    }
    if (!converter || !buffer.hasFloatData())
        return;
    if (buffer.format() == target) {
        input->yield(AudioBufferCopy(buffer));
        return;
    }
    std::vector<float> out;
    out.reserve(std::size_t(AudioConverter::outputFrameCapacity(buffer.sampleRate(), target.sampleRate, buffer.frameLength()))
                * target.channelCount);
    if (!converter->convert(buffer, out) || out.empty())
        return;
    input->yield(AudioBufferCopy(std::move(out), target));
}

QCoro::Task<QString> SpeechAnalyzerTranscriber::finish()
{
    auto self = shared_from_this();
    // Taken out, so a cancel() while we wait cannot destroy a task we are awaiting.
    std::optional<QCoro::Task<>> setup = std::exchange(m_setup, std::nullopt);
    std::optional<QCoro::Task<QString>> collector = std::exchange(m_collector, std::nullopt);
    m_bound.start(finishBound(), [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->cut();
    });
    if (setup) {
        try {
            co_await *setup;
        } catch (...) {
        }
    }
    std::shared_ptr<AnalyzerInputStream> input;
    std::shared_ptr<SpeechAnalyzer> analyzer;
    std::shared_ptr<SpeechTranscriberModule> module;
    bool started = false;
    bool cut = false;
    {
        std::lock_guard lock(m_lock);
        m_finished = true;
        input = std::exchange(m_continuation, {});
        // Left in place, so that cancel() and the bound still reach the analyzer while it finishes.
        analyzer = m_analyzer;
        module = m_transcriber;
        started = m_analyzerStarted;
        cut = m_cut;
    }
    if (input)
        input->finish();
    // The bound ran out during the set-up: nothing more is waited for.
    if (analyzer && cut) {
        cancelAnalyzer(analyzer);
    } else if (analyzer) {
        try {
            co_await analyzer->finalizeAndFinishThroughEndOfInput();
        } catch (const SpeechAnalyzerFailure &failure) {
            // The results end with what has come; the last part of the speech may be missing.
            noteFailure(failure.errorDescription());
        } catch (...) {
        }
    }
    // No analyzer ever read the input, so no result will end the collector: stop it, keeping
    // what it has.
    if (!started && module)
        module->stopResults();
    QString text;
    if (collector) {
        try {
            text = co_await *collector;
        } catch (...) {
            text.clear();
        }
    }
    m_bound.cancel();
    std::optional<QString> failure;
    {
        std::lock_guard lock(m_lock);
        failure = std::exchange(m_failure, std::nullopt);
        // A failure after some text ends the dictation with that text, its end missing.
        if (failure && !text.isEmpty())
            m_cut = true;
    }
    cleanUp();
    if (failure && text.isEmpty())
        throw TranscriptionError::failed(*failure);
    co_return text;
}

void SpeechAnalyzerTranscriber::noteFailure(const QString &description)
{
    std::lock_guard lock(m_lock);
    // The first failure is the cause; one after a cancel concerns nobody.
    if (!m_cancelled && !m_failure)
        m_failure = description;
}

std::chrono::milliseconds SpeechAnalyzerTranscriber::finishBound() const
{
    if (m_finishBound)
        return *m_finishBound;
    double undecoded = 0;
    {
        std::lock_guard lock(m_lock);
        undecoded = m_audioSinceFinal;
    }
    // Rounded up: a part of a millisecond is still audio to decode.
    return m_service.finishBound(std::chrono::milliseconds(qint64(std::ceil(undecoded * 1000))));
}

void SpeechAnalyzerTranscriber::cut()
{
    std::shared_ptr<SpeechAnalyzer> analyzer;
    std::shared_ptr<SpeechTranscriberModule> module;
    {
        std::lock_guard lock(m_lock);
        m_cut = true;
        analyzer = m_analyzer;
        module = m_transcriber;
    }
    // The collector ends with the finals and the preview so far; the analyzer's end releases finish().
    if (module)
        module->stopResults();
    if (analyzer)
        cancelAnalyzer(std::move(analyzer));
}

bool SpeechAnalyzerTranscriber::finishWasCut() const
{
    std::lock_guard lock(m_lock);
    return m_cut;
}

QCoro::Task<> SpeechAnalyzerTranscriber::cancelAnalyzer(std::shared_ptr<SpeechAnalyzer> analyzer)
{
    try {
        co_await analyzer->cancelAndFinishNow();
    } catch (...) {
    }
}

void SpeechAnalyzerTranscriber::cancel()
{
    m_bound.cancel();
    std::shared_ptr<AnalyzerInputStream> input;
    std::shared_ptr<SpeechAnalyzer> analyzer;
    std::shared_ptr<SpeechTranscriberModule> module;
    {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
        m_failure.reset();
        input = std::exchange(m_continuation, {});
        analyzer = std::exchange(m_analyzer, {});
        module = m_transcriber;
    }
    if (input)
        input->finish();
    // Cancels the collector: it ends with what it has.
    if (module)
        module->stopResults();
    if (analyzer)
        cancelAnalyzer(std::move(analyzer));
    cleanUp();
}

void SpeechAnalyzerTranscriber::cleanUp()
{
    {
        std::lock_guard lock(m_lock);
        m_analyzer.reset();
        m_analyzerStarted = false;
        m_transcriber.reset();
        m_continuation.reset();
        m_converter.reset();
        m_targetFormat.reset();
        m_handingOver = false;
        m_pending.clear();
    }
    m_collector.reset();
    m_setup.reset();
}
