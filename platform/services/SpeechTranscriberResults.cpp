#include "platform/services/SpeechTranscriberResults.h"

QCoro::Task<std::optional<SpeechTranscriberResult>> SpeechTranscriberResults::next()
{
    while (!m_stopped && m_results.empty() && !m_ended && !m_failure)
        co_await Changed{this};
    if (m_stopped)
        co_return std::nullopt;
    if (!m_results.empty()) {
        SpeechTranscriberResult result = m_results.front();
        m_results.pop_front();
        co_return result;
    }
    if (m_failure)
        throw SpeechAnalyzerFailure(*m_failure);
    co_return std::nullopt;
}

void SpeechTranscriberResults::wake(std::vector<std::coroutine_handle<>> &waiters)
{
    auto woken = std::exchange(waiters, {});
    for (auto waiter : woken)
        waiter.resume();
}

void SpeechTranscriberResults::stop()
{
    m_stopped = true;
    wake(m_readers);
}

void SpeechTranscriberResults::deliver(SpeechTranscriberResult result)
{
    m_results.push_back(std::move(result));
    wake(m_readers);
}

void SpeechTranscriberResults::end()
{
    m_ended = true;
    wake(m_readers);
    wake(m_endWaiters);
}

void SpeechTranscriberResults::fail(QString description)
{
    m_failure = std::move(description);
    end();
}
