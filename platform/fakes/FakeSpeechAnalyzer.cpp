#include "platform/fakes/FakeSpeechAnalyzer.h"


class FakeAnalyzer final : public SpeechAnalyzer {
public:
    FakeAnalyzer(FakeSpeechAnalyzerService &service, std::shared_ptr<FakeSpeechTranscriberModule> module)
        : m_service(service), m_module(std::move(module))
    {
    }

    QCoro::Task<> setContext(AnalysisContext context) override
    {
        QStringList parts;
        for (auto it = context.contextualStrings.cbegin(); it != context.contextualStrings.cend(); ++it)
            parts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value().size());
        QString line = QStringLiteral("setContext(%1)").arg(parts.join(QStringLiteral(", ")));
        if (m_service.m_failSetContext) {
            m_service.m_transcript << line + QStringLiteral(" -> failed");
            throw SpeechAnalyzerFailure(QStringLiteral("Kontext abgelehnt"));
        }
        m_service.m_transcript << line;
        co_return;
    }

    QCoro::Task<> start(std::shared_ptr<AnalyzerInputStream> input) override
    {
        if (m_service.m_failStart) {
            m_service.m_transcript << QStringLiteral("start -> failed");
            throw SpeechAnalyzerFailure(QStringLiteral("Start abgelehnt"));
        }
        m_service.m_transcript << QStringLiteral("start");
        m_service.m_lastInput = std::move(input);
        if (m_service.m_onStart)
            m_service.m_onStart();
        co_return;
    }

    QCoro::Task<> finalizeAndFinishThroughEndOfInput() override
    {
        if (m_service.m_failFinalize) {
            m_service.m_transcript << QStringLiteral("finalizeAndFinishThroughEndOfInput -> failed");
            if (m_service.m_finalizeEndsResults)
                m_module->endResults();
            throw SpeechAnalyzerFailure(QStringLiteral("Abschluss fehlgeschlagen"));
        }
        m_service.m_transcript << QStringLiteral("finalizeAndFinishThroughEndOfInput");
        if (m_service.m_finalizeEndsResults)
            m_module->endResults();
        co_return;
    }

    QCoro::Task<> cancelAndFinishNow() override
    {
        m_service.m_transcript << QStringLiteral("cancelAndFinishNow");
        m_module->endResults();
        co_return;
    }

private:
    FakeSpeechAnalyzerService &m_service;
    std::shared_ptr<FakeSpeechTranscriberModule> m_module;
};

std::shared_ptr<SpeechTranscriberModule> FakeSpeechAnalyzerService::makeTranscriber(const QString &localeIdentifier, int reporting)
{
    QStringList options;
    if (reporting & int(SpeechTranscriberReporting::volatileResults))
        options << QStringLiteral("volatile");
    if (reporting & int(SpeechTranscriberReporting::fastResults))
        options << QStringLiteral("fast");
    m_transcript << QStringLiteral("makeTranscriber(%1, %2)").arg(localeIdentifier, options.join(QLatin1Char('+')));
    m_lastModule = std::make_shared<FakeSpeechTranscriberModule>(localeIdentifier, reporting);
    return m_lastModule;
}

QCoro::Task<std::optional<AudioFormat>> FakeSpeechAnalyzerService::bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule>)
{
    m_transcript << QStringLiteral("bestAvailableAudioFormat");
    while (m_held)
        co_await m_setupReleased.next();
    // A copy: GCC 12 moves from a member named in co_return.
    const std::optional<AudioFormat> format = m_bestFormat;
    co_return format;
}

std::shared_ptr<SpeechAnalyzer> FakeSpeechAnalyzerService::makeAnalyzer(std::shared_ptr<SpeechTranscriberModule> module)
{
    m_transcript << QStringLiteral("makeAnalyzer");
    return std::make_shared<FakeAnalyzer>(*this, std::static_pointer_cast<FakeSpeechTranscriberModule>(module));
}

std::chrono::milliseconds FakeSpeechAnalyzerService::finishBound(std::chrono::milliseconds undecodedAudio) const
{
    m_undecodedAudioAsked.push_back(undecodedAudio);
    return m_finishBound ? *m_finishBound : SpeechAnalyzerService::finishBound(undecodedAudio);
}

void FakeSpeechAnalyzerService::releaseSetup()
{
    m_held = false;
    m_setupReleased.wake();
}
